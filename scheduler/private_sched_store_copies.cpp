// The task store's two copies under the store's lock bit: which copy an
// operation reads, how a change replaces both, and how the next operation
// finishes what a killed one left undone.
//
// Every write of either copy (a change, a seed, a repair) is made while the
// pending mark exists; the mark is made before the first temporary file and
// removed after the last rename and the crontab rewrite. Changes hold the
// lock bit exclusive for their whole length, so a mark that a holder of the
// bit finds and did not make itself belongs to a process that was killed
// (or to a reader that is seeding the working copy from the persistent one,
// which makes the same repair harmless). The persistent copy is then the
// store: it is written first and is never replaced by anything but a whole
// store.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "private/vemo_dir_fd.h"
#include "private/vemo_errkeep.h"
#include "private/vemo_fd.h"
#include "private/vemo_file.h"
#include "private/vemo_fixed_file.h"
#include "private/vemo_keyfile.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "vemo_crontab.h"
#include "vemo_sched_backend.h"

namespace vemo {
namespace {

// What this process holds of the store's lock bit.
struct HoldState {
    int depth = 0;           // nested holds
    int exclusiveDepth = 0;  // of which exclusive
    bool marked = false;     // this process made the pending mark
    bool keepMark = false;   // the copies or the crontab are out of line
};

HoldState &State()
{
    static HoldState state;
    return state;
}

// The temporary files of the store's writers: "<copy>.tmp.<pid>.<random>",
// beside the copy they replace.
constexpr const char kTempInfix[] = ".tmp.";

std::string TempName(const char *path)
{
    unsigned char bytes[6];
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        struct timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        for (size_t i = 0; i < sizeof bytes; i++) bytes[i] = static_cast<unsigned char>(ts.tv_nsec >> (i * 5));
    }
    static const char kHex[] = "0123456789abcdef";
    std::string name = std::string(path) + kTempInfix + std::to_string(getpid()) + ".";
    for (unsigned char b : bytes) {
        name += kHex[b >> 4];
        name += kHex[b & 15];
    }
    return name;
}

// Replaces one copy with the text: root's file, 0600.
int Install(const char *path, const std::string &text)
{
    const std::string temp = TempName(path);
    RewriteOptions opt;
    opt.create_missing = true;
    opt.create_mode = 0600;
    opt.create_apply_umask = false;
    opt.mode = 0600;
    opt.temp_path = temp.c_str();
    return RewriteFileContent(path, text, opt) < 0 ? -1 : 0;
}

// The process of a temporary's name, or 0 when the name is not one.
pid_t TempOwner(const std::string &name, const std::string &base)
{
    const std::string prefix = base + kTempInfix;
    if (name.compare(0, prefix.size(), prefix) != 0) return 0;
    long long pid = 0;
    size_t i = prefix.size();
    for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && pid <= 0x7fffffff; i++)
        pid = pid * 10 + (name[i] - '0');
    if (i == prefix.size() || i >= name.size() || name[i] != '.' || pid <= 0 || pid > 0x7fffffff) return 0;
    return static_cast<pid_t>(pid);
}

// Removes the temporaries that writers which are gone left beside a copy:
// root's regular files of the temporaries' names whose process has ended.
void RemoveDebris(const char *path)
{
    const std::string full(path);
    const size_t slash = full.rfind('/');
    const std::string folder = full.substr(0, slash == 0 ? 1 : slash), base = full.substr(slash + 1);
    UniqueFd dir(DirOpenNoFollow(folder.c_str()));
    if (!dir.valid()) return;
    const int walkFd = dup(dir.get());
    DIR *walk = walkFd < 0 ? nullptr : fdopendir(walkFd);
    if (!walk) {
        if (walkFd >= 0) close(walkFd);
        return;
    }
    while (const struct dirent *entry = readdir(walk)) {
        const std::string name = entry->d_name;
        const pid_t owner = TempOwner(name, base);
        if (owner == 0 || owner == getpid()) continue;
        if (kill(owner, 0) == 0 || errno != ESRCH) continue;
        struct stat st;
        if (fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) || st.st_uid != 0)
            continue;
        if (unlinkat(dir.get(), name.c_str(), 0) == 0)
            VEMO_LOG("Removed [%s/%s], left by a writer of the task store that is gone", folder.c_str(), name.c_str());
    }
    closedir(walk);
}

bool PendingMarkExists()
{
    struct stat st;
    return EntryStat(VEMO_SCHED_PENDING_PATH, &st) == 0;
}

// Makes the pending mark (once per outermost hold). False when it cannot be
// made: then nothing may be written.
bool Mark()
{
    HoldState &state = State();
    if (state.marked) return true;
    UniqueFd fd(EntryOpen(VEMO_SCHED_PENDING_PATH, O_WRONLY | O_CREAT, 0600));
    if (!fd.valid()) {
        VEMO_LOG("Create [%s] failed. %m", VEMO_SCHED_PENDING_PATH);
        VEMO_SET_ERR(VLIBERR_OPEN);
        return false;
    }
    state.marked = true;
    return true;
}

void Unmark()
{
    HoldState &state = State();
    if (!state.marked) return;
    state.marked = false;
    if (EntryRemove(VEMO_SCHED_PENDING_PATH) != 0 && errno != ENOENT)
        VEMO_LOG("Remove [%s] failed. %m", VEMO_SCHED_PENDING_PATH);
}

// One copy as read: present or not, and its text.
struct Copy {
    bool present = false;
    std::string text;
};

// The working copy, judged on the descriptor it is read from: only root's
// own file counts (FixedFileOpenRead logs anything else).
int ReadWork(Copy &copy)
{
    UniqueFd fd = FixedFileOpenRead(VEMO_SCHED_WORK_PATH);
    if (!fd.valid()) {
        if (errno == ENOENT || errno == EPERM) return 0;
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }
    if (!ReadWholeFd(fd.get(), copy.text)) {
        VEMO_SET_ERR(VLIBERR_READ);
        return -1;
    }
    copy.present = true;
    return 0;
}

// The persistent copy, in root's own folder.
int ReadStore(Copy &copy)
{
    struct stat st;
    UniqueFd fd = OpenOldFile(VEMO_SCHED_STORE_PATH, O_RDONLY, &st);
    if (!fd.valid()) {
        if (errno == ENOENT) return 0;
        VEMO_LOG("Read [%s] failed. %m", VEMO_SCHED_STORE_PATH);
        VEMO_SET_ERR(errno == EIO ? VLIBERR_STAT : VLIBERR_OPEN);
        return -1;
    }
    if (!ReadWholeFd(fd.get(), copy.text)) {
        VEMO_LOG("Read [%s] failed. %m", VEMO_SCHED_STORE_PATH);
        VEMO_SET_ERR(VLIBERR_READ);
        return -1;
    }
    copy.present = true;
    return 0;
}

// Why the working copy is not the whole store that the persistent copy
// holds, or nullptr when it is (or may be: a copy changed in place by hand
// is the store the operations see).
const char *NotWhole(const std::string &work, const std::string &store)
{
    if (work.empty()) return store.empty() ? nullptr : "empty";
    if (work.size() < store.size() && store.compare(0, work.size(), work) == 0) return "cut short";
    if (work.back() != '\n') return "cut in a line";
    if (!SchedStoreParses(work)) return "not readable to its end";
    return nullptr;
}

// Brings the working copy and the task lines of /etc/crontab in line with
// the store a killed change left, and removes that change's temporaries.
// True when everything is in line.
bool FinishKilledChange(const Copy &work, const Copy &whole)
{
    const std::string &store = whole.text;
    bool ok = Mark();
    if (ok && whole.present && (!work.present || work.text != store) && Install(VEMO_SCHED_WORK_PATH, store) < 0) {
        VEMO_LOG_ERRSTATE("Copy sched conf failed. [%s] ", VEMO_SCHED_WORK_PATH);
        ok = false;
    }
    std::vector<SchedStoreEntry> entries;
    if (ok && (SchedEntriesOf(store, entries) < 0 || SchedSyncEntries(entries) < 0)) {
        VEMO_LOG_ERRSTATE("sync crontab failed. ");
        ok = false;
    }
    if (ok) {
        RemoveDebris(VEMO_SCHED_STORE_PATH);
        RemoveDebris(VEMO_SCHED_WORK_PATH);
    }
    return ok;
}

}  // namespace

SchedStoreHold::SchedStoreHold(bool write)
    : lock_(0, FILE_LOCK2_SCHEDTASK, write ? FILE_LOCK_EXCLUSIVE : FILE_LOCK_SHARED, kSchedStoreLockSeconds),
      write_(write)
{
    if (!lock_.held()) {
        VEMO_LOG_ERRSTATE("The task store is busy. ");
        return;
    }
    HoldState &state = State();
    state.depth++;
    if (write_) state.exclusiveDepth++;
}

SchedStoreHold::~SchedStoreHold()
{
    if (!lock_.held()) return;
    HoldState &state = State();
    state.depth--;
    if (write_) state.exclusiveDepth--;
    if (state.depth == 0) {
        if (!state.keepMark) Unmark();
        state.marked = false;
        state.keepMark = false;
    }
}

void SchedStoreKeepPending()
{
    if (State().marked) State().keepMark = true;
}

int SchedStoreLoad(std::string &text, bool *present)
{
    text.clear();
    if (present) *present = false;
    HoldState &state = State();
    if (state.depth == 0) {
        VEMO_SET_ERR(VLIBERR_LOCK_TIMEOUT);
        return -1;
    }
    Copy work, store;
    if (ReadWork(work) < 0) return -1;

    if (!state.marked && PendingMarkExists()) {
        if (ReadStore(store) < 0) return -1;
        const Copy &whole = store.present ? store : work;
        VEMO_LOG(
            "The last change of the task store did not finish: [%s] and the task lines of %s are made "
            "again from [%s]",
            VEMO_SCHED_WORK_PATH, VEMO_CRONTAB_PATH, store.present ? VEMO_SCHED_STORE_PATH : VEMO_SCHED_WORK_PATH);
        if (FinishKilledChange(work, whole)) Unmark();
        else SchedStoreKeepPending();
        text = whole.text;
        if (present) *present = whole.present;
        return 0;
    }

    if (work.present) {
        struct stat st;
        if (EntryStat(VEMO_SCHED_STORE_PATH, &st) != 0 || static_cast<size_t>(st.st_size) == work.text.size()) {
            text.swap(work.text);
            if (present) *present = true;
            return 0;
        }
        if (ReadStore(store) < 0) return -1;
        const char *why = store.present ? NotWhole(work.text, store.text) : nullptr;
        if (!why) {
            text.swap(work.text);
            if (present) *present = true;
            return 0;
        }
        VEMO_LOG("[%s] is %s: the store is taken from [%s]", VEMO_SCHED_WORK_PATH, why, VEMO_SCHED_STORE_PATH);
    } else if (ReadStore(store) < 0) {
        return -1;
    }
    if (!store.present) return 0;
    // Seeded (or made whole again) from the persistent copy; the mark goes
    // with the hold. A copy that cannot be made is made by the next one.
    if (Mark() && Install(VEMO_SCHED_WORK_PATH, store.text) < 0)
        VEMO_LOG_ERRSTATE("Seed [%s] from [%s] failed. ", VEMO_SCHED_WORK_PATH, VEMO_SCHED_STORE_PATH);
    text.swap(store.text);
    if (present) *present = true;
    return 0;
}

int SchedStoreWrite(const std::string &old, bool oldPresent, const std::string &text)
{
    if (State().exclusiveDepth == 0) {
        VEMO_SET_ERR(VLIBERR_LOCK_TIMEOUT);
        return -1;
    }
    if (!Mark()) return -1;
    if (Install(VEMO_SCHED_STORE_PATH, text) < 0) {
        VEMO_LOG_ERRSTATE("Copy sched conf failed. [%s] ", VEMO_SCHED_STORE_PATH);
        return -1;
    }
    if (Install(VEMO_SCHED_WORK_PATH, text) < 0) {
        VEMO_LOG_ERRSTATE("Copy sched conf failed. [%s] ", VEMO_SCHED_WORK_PATH);
        // The change is undone in the persistent copy; if that fails too,
        // the mark stays and the next operation makes the working copy anew.
        ErrorStateKeeper failure;
        const bool undone =
            oldPresent ? Install(VEMO_SCHED_STORE_PATH, old) == 0 : EntryRemove(VEMO_SCHED_STORE_PATH) == 0;
        if (!undone) SchedStoreKeepPending();
        return -1;
    }
    return 0;
}

}  // namespace vemo
