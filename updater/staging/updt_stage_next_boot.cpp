// UPDTStageNextBoot: stages what the next boot installs on the update
// volume: the root file system (hda1.tgz, decompressed to VemoUpgrade.tar
// or moved as VemoUpgrade.tar.gz), the packages and the index database.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <stdint.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "private/vemo_fd.h"
#include "private/vemo_fixed_file.h"
#include "private/vemo_log.h"
#include "updater/updt_globals.h"
#include "updater/reports/updt_report.h"
#include "updater/updt_run.h"
#include "updater/updt_stages.h"
#include "vlibc_lock.h"
#include "vlibc_proc.h"

namespace {

using vemo::updt::PathIn;
using vemo::updt::Run;

const char kXz[] = "/usr/bin/xz";
const char kGroupInstallMarker[] = "/tmp/lock.grinst";
// Room kept free on the volume beyond the unpacked sizes, in kilobytes.
const long long kReserveKB = 10240;

// The files of one staging and what this run did with them on the volume.
struct Staging {
    std::string tar, tgz, packages, indexdb;      // on the volume
    std::string srcTgz, srcPackages, srcIndexdb;  // in the patch directory
    // A move was started: whatever the command said, the item may be on
    // the volume now, in the patch, or (cut short) in both.
    bool movingTgz = false, movingPackages = false, movingIndexdb = false;
    bool madeTar = false;  // the decompression created VemoUpgrade.tar
    // The staged items this run replaces (the patch holds their sources).
    bool replacesRoot = false, replacesPackages = false, replacesIndexdb = false;
};

bool Exists(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Removes a file, or a folder with everything in it. true when it is gone.
bool Remove(const std::string &path, bool folder)
{
    if (!Exists(path)) return true;
    if (folder) {
        if (Run({"/bin/rm", "-rf", path}) == 0 && !Exists(path)) return true;
        VEMO_LOG("remove %s fail [%m]", path.c_str());
        return false;
    }
    if (unlink(path.c_str()) == 0 || errno == ENOENT) return true;
    VEMO_LOG("unlink %s fail [%m]", path.c_str());
    return false;
}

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

bool Move(const std::string &from, const std::string &to) { return Run({"/bin/mv", "-f", from, to}) == 0; }

// Collects the entries under the folder `staged` (paths relative to it,
// from `rel` on) that the folder `source` lacks; a missing folder counts as
// one entry. false when a folder cannot be read.
bool MissingInSource(const std::string &staged, const std::string &source, const std::string &rel,
                     std::vector<std::string> *pMissing)
{
    struct DirClose {
        void operator()(DIR *d) const { closedir(d); }
    };
    std::unique_ptr<DIR, DirClose> dir(opendir((staged + rel).c_str()));
    if (!dir) return false;
    while (struct dirent *e = readdir(dir.get())) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        std::string path = rel + "/" + name;
        struct stat inPatch, onVolume;
        if (lstat((source + path).c_str(), &inPatch) != 0) {
            pMissing->push_back(path);
        } else if (S_ISDIR(inPatch.st_mode) && lstat((staged + path).c_str(), &onVolume) == 0 &&
                   S_ISDIR(onVolume.st_mode) && !MissingInSource(staged, source, path, pMissing)) {
            return false;
        }
    }
    return true;
}

// Puts back an item whose move was started. Only in the patch: it never
// left. Only on the volume: it was moved, it goes back. In both (a move
// across file systems cut short): a file in the patch is whole (the source
// goes only after the copy is done); a folder gets back what it lacks from
// the volume's copy, whose files are whole wherever the patch's are gone.
// The volume's copy then goes: this run made it.
void PutBack(const std::string &staged, const std::string &source, bool folder)
{
    if (!Exists(staged)) return;
    if (!Exists(source)) {
        if (!Move(staged, source)) VEMO_LOG("fail to move %s back to %s", staged.c_str(), source.c_str());
        return;
    }
    if (folder) {
        std::vector<std::string> missing;
        bool ok = MissingInSource(staged, source, "", &missing);
        for (size_t i = 0; ok && i < missing.size(); i++)
            ok = Run({"/bin/cp", "-a", staged + missing[i], source + missing[i]}) == 0;
        if (!ok) {
            VEMO_LOG("fail to copy %s back to %s: both are kept", staged.c_str(), source.c_str());
            return;
        }
    }
    Remove(staged, folder);
}

// After a failure: what this run moved goes back into the patch (a later
// run needs it) and what it made is removed; what an earlier run staged and
// this run did not replace stays.
int CleanUp(Staging &s)
{
    if (s.movingTgz) PutBack(s.tgz, s.srcTgz, false);
    if (s.movingPackages) PutBack(s.packages, s.srcPackages, true);
    if (s.movingIndexdb) PutBack(s.indexdb, s.srcIndexdb, false);
    if (s.madeTar) Remove(s.tar, false);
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
    VEMO_LOG("UPDTExecute(%s) fail.", vemo::updt::CommandText(test).c_str());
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
    const std::string command = std::string(kXz) + " -cd " + s.srcTgz + " > " + s.tar;
    // Everything the child needs is made before the fork.
    const char *argv[] = {kXz, "-cd", s.srcTgz.c_str(), nullptr};
    pid_t pid = VLIBCProcFork();
    if (pid < 0) {
        VEMO_LOG("VLIBCProcFork fail" VEMO_ERR_FMT, VEMO_ERR_ARGS);
        return false;
    }
    s.madeTar = true;
    if (pid == 0) {
        VLIBCFileLockCloseAll();
        int fd = -1;
        if (chdir("/") == 0) fd = open(s.tar.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0644);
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
            ReportGrowth(s.tar, extractKB);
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

// The tools that the group-install tooling takes from the new root.
bool GroupInstallTools(const Staging &s)
{
    // The marker lives in /tmp: only root's own file counts.
    if (!vemo::FixedFileExists(kGroupInstallMarker)) return true;
    VEMO_LOG("Get tools for group install");
    std::vector<std::string> tools = {"/bin/tar", "-xf", s.tar, "-C", gszVolume, "sbin/lvm", "usr/vemo/bin/spacetool"};
    if (Run(tools) != 0) {
        VEMO_LOG("UPDTExecute(%s) fail.", vemo::updt::CommandText(tools).c_str());
        return false;
    }
    Run({"/bin/tar", "-xf", s.tar, "-C", gszVolume, "lib/modules/dm-mod.ko"});
    return true;
}

int StageNextBoot(const UpdtOptions &opt, const UPDTPatchVersion &patch)
{
    Staging s;
    s.tar = PathIn(gszVolume, "VemoUpgrade.tar");
    s.tgz = PathIn(gszVolume, "VemoUpgrade.tar.gz");
    s.packages = PathIn(gszVolume, "VemoUpgradePackages");
    s.indexdb = PathIn(gszVolume, "VemoUpgradeIndexdb.tgz");
    s.srcTgz = PathIn(gszPatchDir, "hda1.tgz");
    s.srcPackages = PathIn(gszPatchDir, "packages");
    s.srcIndexdb = PathIn(gszPatchDir, "indexdb.tgz");

    if (!SourceUsable(s.srcTgz, false) || !SourceUsable(s.srcPackages, true) || !SourceUsable(s.srcIndexdb, false))
        return CleanUp(s);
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
            std::vector<std::string> mv = {"/bin/mv", "-f", s.srcTgz, s.tgz};
            s.movingTgz = true;
            if (Run(mv) != 0) {
                VEMO_LOG("UPDTExecute(%s) fail.", vemo::updt::CommandText(mv).c_str());
                return CleanUp(s);
            }
        }
        UPDTSetProgress(UPDT_STAGE_CONFIG, 70);
    }

    // A next boot with a new root and without its packages or index
    // database would be broken: a failed move fails the staging.
    if (s.replacesPackages) {
        s.movingPackages = true;
        if (!Move(s.srcPackages, s.packages)) {
            VEMO_LOG("mv packages to %s/VemoUpgradePackages fail.", gszVolume);
            return CleanUp(s);
        }
    }
    if (s.replacesIndexdb) {
        s.movingIndexdb = true;
        if (!Move(s.srcIndexdb, s.indexdb)) {
            VEMO_LOG("mv indexdb.tgz to %s/VemoUpgradeIndexdb.tgz fail.", gszVolume);
            return CleanUp(s);
        }
    }
    return UPDT_OK;
}

}  // namespace

int UPDTStageNextBoot(UpdtRun &run)
{
    run.failed = UpdtFailedStep::kStaging;
    int code = StageNextBoot(run.opt, run.patch);
    if (code == UPDT_OK) run.failed = UpdtFailedStep::kNone;
    return code;
}
