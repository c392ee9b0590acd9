// UPDTStageNextBoot: stages what the next boot installs on the update
// volume: the root file system (hda1.tgz, decompressed to VemoUpgrade.tar
// or moved as VemoUpgrade.tar.gz), the packages and the index database.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <stdint.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "private/vemo_dir_fd.h"
#include "private/vemo_fd.h"
#include "private/vemo_fixed_file.h"
#include "private/vemo_log.h"
#include "updater/staging/staging_files.h"
#include "updater/updt_globals.h"
#include "updater/reports/updt_report.h"
#include "updater/updt_run.h"
#include "updater/updt_stages.h"
#include "vlibc_lock.h"
#include "vlibc_proc.h"

namespace {

using vemo::updt::PathIn;
using vemo::updt::Run;
using namespace vemo::staging;

const char kXz[] = "/usr/bin/xz";
const char kGroupInstallMarker[] = "/tmp/lock.grinst";
// Room kept free on the volume beyond the unpacked sizes, in kilobytes.
const long long kReserveKB = 10240;

// The files of one staging and what this run did with them on the volume.
struct Staging : vemo::staging::Names {
    // A move was started: whatever the command said, the item may be on
    // the volume now, in the patch, or (cut short) in both.
    bool movingTgz = false, movingPackages = false, movingIndexdb = false;
    bool madeTar = false;  // the decompression created VemoUpgrade.tar
    // The staged items this run replaces (the patch holds their sources).
    bool replacesRoot = false, replacesPackages = false, replacesIndexdb = false;
    bool report = true;  // the progress C 0 to C 70
};

// What an earlier run staged is removed only where this run stages its
// replacement: a stale archive beside a new one, or packages moved into an
// old folder, would break the next boot, while a rerun whose sources were
// moved out of the patch already keeps the earlier run's set.
bool RemoveReplaced(const Staging &s)
{
    bool ok = true;
    if (s.replacesRoot) {
        // One archive of the root, in either form.
        ok = Remove(s.tar, false) && ok;
        ok = Remove(s.tgz, false) && ok;
    }
    if (s.replacesPackages) ok = Remove(s.packages, true) && ok;
    if (s.replacesIndexdb) ok = Remove(s.indexdb, false) && ok;
    return ok;
}

// After a failure: what this run moved goes back into the patch (a later
// run needs it) and what it made is removed; what an earlier run staged and
// this run did not replace stays.
int CleanUp(Staging &s)
{
    if (s.movingTgz) {
        PutBack(s.tmpTgz, s.srcTgz, false);
        PutBack(s.tgz, s.srcTgz, false);
    }
    if (s.movingPackages) {
        PutBack(s.tmpPackages, s.srcPackages, true);
        PutBack(s.packages, s.srcPackages, true);
    }
    if (s.movingIndexdb) {
        PutBack(s.tmpIndexdb, s.srcIndexdb, false);
        PutBack(s.indexdb, s.srcIndexdb, false);
    }
    if (s.madeTar) {
        Remove(s.tmpTar, false);
        Remove(s.tar, false);
    }
    VEMO_LOG("Fail to move/extract hda1 and packages!!");
    return UPDT_ERR_STAGING;
}

// What the patch holds of one item to stage: a regular file, or a folder
// for the packages. A link (or anything else) is refused: what it names
// lies outside the patch. false when refused (logged).
bool SourceUsable(const std::string &path, bool folder)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return true;  // absent: nothing to stage
    if (folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode)) return true;
    VEMO_LOG("%s in the patch is %s: it is not staged", path.c_str(),
             S_ISLNK(st.st_mode) ? "a symbolic link" : (folder ? "no folder" : "no regular file"));
    return false;
}

// Tests the archive before it is moved: the decompression of a damaged one
// fails, its move would not.
bool ArchiveWhole(const Staging &s)
{
    std::vector<std::string> test = {kXz, "-t", s.srcTgz};
    if (Run(test) == 0) return true;
    VEMO_LOG("UPDTExecute(%s) fail.", vemo::CommandText(test).c_str());
    VEMO_LOG("%s is damaged: it is not staged", s.srcTgz.c_str());
    return false;
}

// Whether the volume has room for the unpacked archive.
bool RoomToDecompress(const UPDTPatchVersion &patch)
{
    // The sizes come from the patch's VERSION: their sum is held at the
    // ends of its type instead of wrapping into a small need.
    long long need = 0;
    for (long long size : {patch.extractsize, patch.packageextractsize, patch.indexdbextractsize}) {
        if (__builtin_add_overflow(need, size, &need)) need = size > 0 ? LLONG_MAX : LLONG_MIN;
    }
    if (need <= 0) {
        VEMO_LOG("Bad parameters %lld", need);
        return false;
    }
    struct statfs fs;
    if (statfs(gszVolume, &fs) != 0) {
        VEMO_LOG("Failed to statfs %s [%m]", gszVolume);
        return false;
    }
    unsigned long long freeKB =
        (static_cast<unsigned long long>(fs.f_bavail) * static_cast<unsigned long long>(fs.f_bsize)) >> 10;
    unsigned long long require = static_cast<unsigned long long>(need) + kReserveKB;
    if (freeKB >= require) return true;
    VEMO_LOG("Require %llu KB > free space %llu KB", require, freeKB);
    return false;
}

// The progress of the decompression: C 0 to C 70 as the tar grows.
void ReportGrowth(const std::string &tar, long long extractKB)
{
    struct stat st;
    if (extractKB <= 0 || stat(tar.c_str(), &st) != 0) return;
    long long percent = (static_cast<long long>(st.st_size) / 1024) * 100 / extractKB;
    if (percent > 100) percent = 100;
    UPDTSetProgress(UPDT_STAGE_CONFIG, static_cast<int>(static_cast<double>(percent) * 0.7));
}

// Waits up to a second for the child to end, returning as soon as it does:
// on its pidfd when the kernel has them, else by short waitpid polls.
void AwaitExitUpToASecond(pid_t pid, const vemo::UniqueFd &pidfd)
{
    if (pidfd.valid()) {
        struct pollfd p = {pidfd.get(), POLLIN, 0};
        if (poll(&p, 1, 1000) >= 0) return;
    }
    for (int i = 0; i < 100; i++) {
        siginfo_t info = {};
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return;
        if (info.si_pid != 0) return;
        usleep(10000);
    }
}

// hda1.tgz to VemoUpgrade.tar through a child running xz, with the progress
// reported once a second while it runs. true when xz ended with status 0.
bool Decompress(Staging &s, long long extractKB)
{
    VEMO_LOG("Decompress hda1.tgz to VemoUpgrade.tar");
    const std::string command = std::string(kXz) + " -cd " + s.srcTgz + " > " + s.tmpTar;
    // Everything the child needs is made before the fork.
    const char *argv[] = {kXz, "-cd", s.srcTgz.c_str(), nullptr};
    pid_t pid = VLIBCProcFork();
    if (pid < 0) {
        VEMO_LOG_ERRSTATE("VLIBCProcFork fail");
        return false;
    }
    s.madeTar = true;
    if (pid == 0) {
        VLIBCFileLockCloseAll();
        int fd = -1;
        if (chdir("/") == 0) fd = open(s.tmpTar.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
        if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) {
            VEMO_LOG("UPDTExecute(%s) fail.", command.c_str());
            _exit(1);
        }
        if (fd != STDOUT_FILENO) close(fd);
        execv(kXz, const_cast<char *const *>(argv));
        VEMO_LOG("UPDTExecute(%s) fail.", command.c_str());
        _exit(1);
    }
    // pidfd_open gives a close-on-exec descriptor.
    vemo::UniqueFd pidfd(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
    int status = 0;
    for (;;) {
        pid_t w = waitpid(pid, &status, WNOHANG);
        if (w == 0) {
            if (s.report) ReportGrowth(s.tmpTar, extractKB);
            AwaitExitUpToASecond(pid, pidfd);
            continue;
        }
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) {
            // The child can no longer be waited for: its result is unknown.
            VEMO_LOG("waitpid(%d) fail [%m]", static_cast<int>(pid));
            kill(pid, SIGKILL);
            return false;
        }
        break;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    if (WIFSIGNALED(status)) VEMO_LOG("UPDTExecute(%s) fail. (signal %d)", command.c_str(), WTERMSIG(status));
    else VEMO_LOG("UPDTExecute(%s) fail.", command.c_str());
    return false;
}

// Moves the member `rel` (a relative path) of the folder `from` to the
// same place under the folder `to`, making the folders on the way (0755).
// A link or a file in the place of one of them is refused: nothing is
// written through it.
bool MoveMember(int from, int to, const std::string &rel)
{
    vemo::UniqueFd src(fcntl(from, F_DUPFD_CLOEXEC, 0)), dst(fcntl(to, F_DUPFD_CLOEXEC, 0));
    size_t start = 0;
    for (size_t slash; (slash = rel.find('/', start)) != std::string::npos; start = slash + 1) {
        std::string part = rel.substr(start, slash - start);
        src = vemo::UniqueFd(openat(src.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (src.valid()) dst = vemo::DirMakeAt(dst.get(), part.c_str(), 0755, true);
        if (!src.valid() || !dst.valid()) {
            VEMO_LOG("fail to make the folder %s of %s in %s [%m]", part.c_str(), rel.c_str(), gszVolume);
            return false;
        }
    }
    std::string leaf = rel.substr(start);
    if (renameat(src.get(), leaf.c_str(), dst.get(), leaf.c_str()) == 0) return true;
    VEMO_LOG("fail to move %s into %s [%m]", rel.c_str(), gszVolume);
    return false;
}

// Extracts `members` of the new root into a fresh folder of root's on the
// volume, then moves them out to their places on the volume. false when the
// extraction or a move failed; the fresh folder goes in any case.
bool ExtractToVolume(const std::string &tar, const std::vector<std::string> &members)
{
    vemo::UniqueFd volume = vemo::DirOpenNoFollow(gszVolume);
    if (!volume.valid()) {
        VEMO_LOG("fail to open %s [%m]", gszVolume);
        return false;
    }
    char name[] = ".grinst.XXXXXX";
    std::string path = PathIn(gszVolume, name);
    std::vector<char> made(path.begin(), path.end());
    made.push_back('\0');
    if (!mkdtemp(made.data())) {
        VEMO_LOG("fail to make a folder in %s [%m]", gszVolume);
        return false;
    }
    path = made.data();
    std::string leaf = path.substr(path.rfind('/') + 1);
    vemo::UniqueFd fresh(openat(volume.get(), leaf.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    std::vector<std::string> extract = {"/bin/tar", "-xf", tar, "-C", path};
    extract.insert(extract.end(), members.begin(), members.end());
    bool ok = fresh.valid() && Run(extract) == 0;
    if (!ok) VEMO_LOG("UPDTExecute(%s) fail.", vemo::CommandText(extract).c_str());
    for (size_t i = 0; ok && i < members.size(); i++) ok = MoveMember(fresh.get(), volume.get(), members[i]);
    fresh.reset();
    if (vemo::TreeRemoveAt(volume.get(), leaf.c_str()) != 0) VEMO_LOG("fail to remove %s [%m]", path.c_str());
    return ok;
}

// The tools that the group-install tooling takes from the new root.
bool GroupInstallTools(const Staging &s)
{
    // The marker lives in /tmp: only root's own file counts.
    if (!vemo::FixedFileExists(kGroupInstallMarker)) return true;
    VEMO_LOG("Get tools for group install");
    if (!ExtractToVolume(s.tmpTar, {"sbin/lvm", "usr/vemo/bin/spacetool"})) return false;
    ExtractToVolume(s.tmpTar, {"lib/modules/dm-mod.ko"});
    return true;
}

// fsync of the file or folder `name` of `dirFd` and, for a folder, of
// everything in it (links are synced as the entries they are, never
// followed). false on the first failure.
bool SyncTree(int dirFd, const char *name, int depth = 0)
{
    vemo::UniqueFd fd(openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) return errno == ELOOP;  // a link: its folder's sync holds it
    struct stat st;
    if (fstat(fd.get(), &st) != 0) return false;
    if (S_ISDIR(st.st_mode)) {
        if (depth > 64) return false;
        vemo::UniqueFd list(fcntl(fd.get(), F_DUPFD_CLOEXEC, 0));
        DIR *dir = list.valid() ? fdopendir(list.get()) : nullptr;
        if (!dir) return false;
        list.release();
        bool ok = true;
        while (struct dirent *e = readdir(dir)) {
            if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
            if (!SyncTree(fd.get(), e->d_name, depth + 1)) ok = false;
        }
        closedir(dir);
        if (!ok) return false;
    }
    return fsync(fd.get()) == 0;
}

// Makes the staged items durable under their temporary names, then gives
// them their final names: their data (and a folder's entries) first, then
// each name, the volume's folder synced after it.
bool Commit(const Staging &s)
{
    vemo::UniqueFd volume(open(gszVolume, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!volume.valid()) {
        VEMO_LOG("fail to open %s [%m]", gszVolume);
        return false;
    }
    const std::pair<const std::string *, const std::string *> items[] = {
        {&s.tmpTar, &s.tar}, {&s.tmpTgz, &s.tgz}, {&s.tmpPackages, &s.packages}, {&s.tmpIndexdb, &s.indexdb}};
    for (const auto &item : items) {
        if (!Exists(*item.first)) continue;
        std::string leaf = item.first->substr(item.first->rfind('/') + 1);
        if (!SyncTree(volume.get(), leaf.c_str())) {
            VEMO_LOG("fail to sync %s [%m]", item.first->c_str());
            return false;
        }
    }
    for (const auto &item : items) {
        if (!Exists(*item.first)) continue;
        if (rename(item.first->c_str(), item.second->c_str()) != 0) {
            VEMO_LOG("fail to rename %s to %s [%m]", item.first->c_str(), item.second->c_str());
            return false;
        }
        if (fsync(volume.get()) != 0) {
            VEMO_LOG("fail to sync the staged name %s on %s [%m]", item.second->c_str(), gszVolume);
            return false;
        }
    }
    return true;
}

// What a killed run left under the temporary names: what it had moved out
// of the patch goes back there (a rerun stages it again), a partial
// decompression goes.
bool RecoverTemps(const Staging &s)
{
    PutBack(s.tmpTgz, s.srcTgz, false);
    PutBack(s.tmpPackages, s.srcPackages, true);
    PutBack(s.tmpIndexdb, s.srcIndexdb, false);
    Remove(s.tmpTar, false);
    return !Exists(s.tmpTgz) && !Exists(s.tmpPackages) && !Exists(s.tmpIndexdb) && !Exists(s.tmpTar);
}

int StageNextBoot(const UpdtOptions &opt, const UPDTPatchVersion &patch, bool report, UpdtStaged *pStaged)
{
    Staging s;
    static_cast<Names &>(s) = NamesNow();
    s.report = report;

    if (!SourceUsable(s.srcTgz, false) || !SourceUsable(s.srcPackages, true) || !SourceUsable(s.srcIndexdb, false))
        return CleanUp(s);
    if (!RecoverTemps(s)) return CleanUp(s);
    s.replacesRoot = Exists(s.srcTgz);
    s.replacesPackages = Exists(s.srcPackages);
    s.replacesIndexdb = Exists(s.srcIndexdb);
    if (!RemoveReplaced(s)) return CleanUp(s);

    if (s.replacesRoot) {
        bool decompress = opt.blForceDecompress || RoomToDecompress(patch);
        if (decompress) {
            if (!Decompress(s, patch.extractsize) || !GroupInstallTools(s)) return CleanUp(s);
        } else {
            if (!ArchiveWhole(s)) return CleanUp(s);
            VEMO_LOG("Move hda1.tgz to VemoUpgrade.tar.gz");
            std::vector<std::string> mv = {"/bin/mv", "-f", s.srcTgz, s.tmpTgz};
            s.movingTgz = true;
            if (Run(mv) != 0) {
                VEMO_LOG("UPDTExecute(%s) fail.", vemo::CommandText(mv).c_str());
                return CleanUp(s);
            }
        }
        if (report) UPDTSetProgress(UPDT_STAGE_CONFIG, 70);
    }

    // A next boot with a new root and without its packages or index
    // database would be broken: a failed move fails the staging.
    if (s.replacesPackages) {
        s.movingPackages = true;
        if (!Move(s.srcPackages, s.tmpPackages)) {
            VEMO_LOG("mv packages to %s/VemoUpgradePackages fail.", gszVolume);
            return CleanUp(s);
        }
    }
    if (s.replacesIndexdb) {
        s.movingIndexdb = true;
        if (!Move(s.srcIndexdb, s.tmpIndexdb)) {
            VEMO_LOG("mv indexdb.tgz to %s/VemoUpgradeIndexdb.tgz fail.", gszVolume);
            return CleanUp(s);
        }
    }
    // The next boot finds the whole set or (after a power cut before this
    // point) the earlier one: the new boot images wait for it.
    if (!Commit(s)) return CleanUp(s);
    pStaged->blDone = true;
    pStaged->blRoot = s.replacesRoot;
    pStaged->blMadeTar = s.madeTar;
    pStaged->blMovedTgz = s.movingTgz;
    pStaged->blMovedPackages = s.movingPackages;
    pStaged->blMovedIndexdb = s.movingIndexdb;
    return UPDT_OK;
}

}  // namespace

int UPDTStageNextBoot(UpdtRun &run, bool blQuiet)
{
    run.failed = UpdtFailedStep::kStaging;
    run.staged = UpdtStaged{};
    int code = StageNextBoot(run.opt, run.patch, !blQuiet, &run.staged);
    if (code == UPDT_OK) run.failed = UpdtFailedStep::kNone;
    return code;
}
