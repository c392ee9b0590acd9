// VEMOIndexAddEx: queues one change of a media-indexed place for the
// media-indexing daemon and wakes the daemon.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "private/vemo_dir_fd.h"
#include "private/vemo_fd.h"
#include "private/vemo_file.h"
#include "private/vemo_guarded.h"
#include "private/vemo_io.h"
#include "vemo_daemon_pid.h"
#include "vemo_index.h"
#include "vemo_index_client.h"
#include "vemo_service_home.h"
#include "vemo_share.h"
#include "vlibc_file.h"

namespace {

// Turns a change of a path into one text line in the media-indexing daemon's queue and then
// signals the daemon. AddEx makes the paths absolute, asks IsMediaPath whether indexing applies
// and picks the operation; WriteLine formats the line and appends it under a file lock. A result
// of 0 covers both a queued line and a change that was skipped because it does not concern media
// indexing.
constexpr const char kHomesPrefix[] = "/var/services/homes/";
// The composed line must fit this buffer; a longer one is not written.
constexpr size_t kLineMax = 8208;
// Failed opens and locks are retried a second apart, so a caller can be held for about 15 seconds,
// besides waiting for the lock itself.
constexpr int kWriteTries = 15;

bool IsRename(int type) { return type == VEMO_MEDIA_FILE_RENAME || type == VEMO_MEDIA_FOLDER_RENAME; }

// A path through the homes link becomes the real volume folder's path.
std::string ThroughHomesLink(std::string path)
{
    if (path.compare(0, sizeof kHomesPrefix - 1, kHomesPrefix) != 0) return path;
    const std::string real = vemo::EntryRealPath(path.c_str());
    // A path that cannot be resolved, such as one already deleted, keeps its text so that the
    // change can still be queued.
    return real.empty() ? path : real;
}

std::optional<std::string> Canonical(const char *szPath)
{
    if (szPath[0] == '/') return ThroughHomesLink(szPath);
    char szCwd[PATH_MAX];
    if (!getcwd(szCwd, sizeof szCwd)) return std::nullopt;
    // In "/volume1/photo", both "a.jpg" and "./a.jpg" become "/volume1/photo/a.jpg". Only one
    // leading "./" is dropped; other dot components stay.
    const char *szRest = strncmp(szPath, "./", 2) == 0 ? szPath + 2 : szPath;
    return ThroughHomesLink(std::string(szCwd) + "/" + szRest);
}

// "yes" for the key of a package's settings file.
bool PackageSwitch(const char *szFile, const char *szKey)
{
    char szValue[16] = "";
    return VLIBCFileGetKeyValue(szFile, szKey, szValue, sizeof szValue, 0) > 0 && strcasecmp(szValue, "yes") == 0;
}

// The second component of a /volume path is "homes".
bool InHomesShare(const std::string &path)
{
    if (path.compare(0, 7, "/volume") != 0) return false;
    const size_t second = path.find('/', 1);
    if (second == std::string::npos) return false;
    const size_t end = path.find('/', second + 1);
    // For "/volume1/homes/ann" the slashes are at 8 and 14, so 14 - 8 - 1 = 5 characters from
    // position 9 give "homes".
    const std::string share = path.substr(second + 1, end == std::string::npos ? std::string::npos : end - second - 1);
    return strcasecmp(share.c_str(), "homes") == 0;
}

// The path lies in the library folder of its owner's home.
bool InPersonalLibrary(const std::string &path, const char *szFolder)
{
    SERVICE_HOME_CHECK_RESULT *pResult = nullptr;
    const int answer = service_home_path_check(path.c_str(), 1, 1, &pResult);
    bool blInside = false;
    if (answer == 1 && pResult) {
        // The home is resolved because the path has been through ThroughHomesLink; comparing it
        // with an unresolved link would miss.
        std::string home = vemo::EntryRealPath(pResult->szHomePath);
        if (home.empty()) home = pResult->szHomePath;
        const size_t cchFolder = strlen(szFolder);
        if (path.size() > home.size() && vemo::PathIsAtOrBelow(path, home)) {
            const std::string rest = path.substr(home.size() + 1);
            // With the folder "photo", the rest "photo/a.jpg" matches and "photos/a.jpg" does not,
            // because the match must end at a slash or at the end of the path.
            blInside = strncasecmp(rest.c_str(), szFolder, cchFolder) == 0 &&
                       (rest.size() == cchFolder || rest[cchFolder] == '/');
        }
    }
    service_home_check_result_free(pResult);
    return blInside;
}

// Whether media indexing applies to the path; *pblInBin tells a path in a
// share's recycle bin (which never applies).
bool IsMediaPath(const std::string &path, bool *pblInBin)
{
    *pblInBin = VEMOShareIsShareRecycle(path.c_str()) == 1;
    if (*pblInBin) return false;
    if (InHomesShare(path)) {
        // In the homes share the package switches and library folders decide, not the share's own
        // media-index status. A path that fails the photo test still gets the music test.
        if (PackageSwitch("/var/packages/PhotoHall/etc/settings.conf", "runpersonalphotohall") &&
            InPersonalLibrary(path, "photo"))
            return true;
        return PackageSwitch("/var/packages/AudioHall/etc/audio.conf", "enable_personal_library") &&
               InPersonalLibrary(path, "music");
    }
    VEMOSHARE *pShare = nullptr;
    if (VEMOShareGetByAttrStr(path.c_str(), VEMO_SHARE_ATTR_PATH, &pShare) != 0) return false;
    const bool blMedia = pShare->status & VEMO_SHARE_STATUS_MEDIAINDEX;
    VEMOShareFree(pShare);
    return blMedia;
}

// The rename formats take two paths and the others one, so a new two-path type must also be added
// to IsRename, which chooses the arguments in WriteLine.
const char *OperationFormat(int type)
{
    switch (type) {
    case VEMO_MEDIA_FILE_ADD:
        return "a:%s\n";
    case VEMO_MEDIA_FILE_DELETE:
        return "d:%s\n";
    case VEMO_MEDIA_FOLDER_ADD:
        return "A:%s\n";
    case VEMO_MEDIA_FILE_RENAME:
        return "n:%s:%s\n";
    case VEMO_MEDIA_FOLDER_DELETE:
        return "D:%s\n";
    case VEMO_MEDIA_PASS_O:
        return "O:%s\n";
    case VEMO_MEDIA_PASS_o:
        return "o:%s\n";
    case VEMO_MEDIA_REINDEX:
        return "R:%s\n";
    case VEMO_MEDIA_FOLDER_RENAME:
        return "N:%s:%s\n";
    default:
        return nullptr;
    }
}

// Raises the effective user to root for the queue and the signal, and goes
// back to the saved one after.
class RootForWrite {
public:
    RootForWrite() : saved_(geteuid())
    {
        // A failure is only logged; the queue is then written with the caller's own rights.
        if (saved_ != 0 && seteuid(0) != 0) VEMO_LOG("Fail to seteuid(0).");
    }
    ~RootForWrite()
    {
        if (saved_ != 0 && geteuid() != saved_ && seteuid(saved_) != 0) VEMO_LOG("Fail to seteuid(%u).", saved_);
    }

private:
    uid_t saved_;
};

// Wakes the daemon; the marker records a change it has not been told of.
void WakeDaemon()
{
    const pid_t pid = vemo::shares::DaemonPid(VEMO_MEDIA_PID_FILE);
    // kill treats 0 and -1 as groups of processes and 1 is init, so only a pid above 1 may be
    // signalled.
    if (pid > 1 && kill(pid, SIGUSR1) == 0) {
        vemo::EntryRemove(VEMO_MEDIA_MARKER);
        return;
    }
    struct stat st;
    // An existing marker already records the missed wake-up, so neither the marker nor the log
    // message is repeated.
    if (vemo::EntryStat(VEMO_MEDIA_MARKER, &st) == 0) return;
    vemo::UniqueFd fd = vemo::EntryOpen(VEMO_MEDIA_MARKER, O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (!fd.valid()) return;
    fchmod(fd.get(), 0777);
    VEMO_LOG("Indexing daemon is not running");
}

int WriteLine(const std::string &path, const std::string &path2, int type, const char *szTag, int flag)
{
    const char *szFormat = OperationFormat(type);
    if (!szFormat) {
        VEMO_LOG("unsupported mode: %d, path: %s", type, path.c_str());
        return -1;
    }
    if (vemo::shares::BreaksQueueLine(path) || vemo::shares::BreaksQueueLine(path2) ||
        (szTag && vemo::shares::BreaksQueueLine(szTag))) {
        VEMO_LOG("A path holding a line break is not queued");
        return -1;
    }
    // A reindex of the same path waiting in either queue file is not added again; the result is -1
    // and the daemon is not signalled.
    if (type == VEMO_MEDIA_REINDEX) {
        const std::string line = "R:" + path;
        if (vemo::shares::QueueHasLine(VEMO_MEDIA_QUEUE ".tmp", line) ||
            vemo::shares::QueueHasLine(VEMO_MEDIA_QUEUE, line))
            return -1;
    }
    char szLine[kLineMax];
    int cch = 0;
    // With tag "job" and flag 5, adding the file "/volume1/photo/a.jpg" gives
    // "job:1:a:/volume1/photo/a.jpg"; without a tag the line starts at "a:".
    if (szTag) cch = snprintf(szLine, sizeof szLine, "%s:%d:", szTag, flag ? 1 : 0);
    // snprintf returns the length it needed, not what it stored. Checking it first keeps the
    // remaining size below from wrapping around, and the check after it refuses a cut line.
    if (cch >= 0 && static_cast<size_t>(cch) < sizeof szLine) {
        const int more = IsRename(type)
                             ? snprintf(szLine + cch, sizeof szLine - cch, szFormat, path.c_str(), path2.c_str())
                             : snprintf(szLine + cch, sizeof szLine - cch, szFormat, path.c_str());
        cch = more < 0 ? -1 : cch + more;
    }
    if (cch < 0 || static_cast<size_t>(cch) >= sizeof szLine) {
        VEMO_LOG("The line for %s does not fit, not queued", path.c_str());
        return -1;
    }

    // Declared after the checks so that refused lines never raise the user, and kept to the end
    // because WakeDaemon also needs it. Its destructor restores the user on each return.
    RootForWrite root;
    int result = -1;
    for (int i = 0; i < kWriteTries; ++i) {
        vemo::UniqueFd fd = vemo::EntryOpen(VEMO_MEDIA_QUEUE, O_RDWR | O_CREAT | O_APPEND | O_NONBLOCK, 0777);
        if (!fd.valid()) {
            VEMO_LOG("%m: failed to open %s", VEMO_MEDIA_QUEUE);
            sleep(1);
            continue;
        }
        if (flock(fd.get(), LOCK_EX) != 0) {
            VEMO_LOG("failed to lock: %m");
            fd.reset();
            sleep(1);
            continue;
        }
        // A failed write is not retried, since part of the line may already be in the queue.
        if (!vemo::WriteFull(fd.get(), szLine, static_cast<size_t>(cch))) {
            VEMO_LOG("%m: failed to write %s", VEMO_MEDIA_QUEUE);
            flock(fd.get(), LOCK_UN);
            return -1;
        }
        if (flock(fd.get(), LOCK_UN) != 0) VEMO_LOG("failed to unlock: %m");
        result = 0;
        break;
    }
    // Nothing was queued when every try failed: nothing to tell.
    if (result == 0) WakeDaemon();
    return result;
}

int AddEx(const char *szPath, const char *szPath2, int type, const char *szTag, int flag)
{
    // These two types skip the path and media checks; the text is queued as the caller gave it.
    if (type == VEMO_MEDIA_PASS_O || type == VEMO_MEDIA_PASS_o) return WriteLine(szPath, "", type, szTag, flag);
    const std::optional<std::string> path = Canonical(szPath);
    if (!path) return 0;
    bool blInBin = false;
    if (type == VEMO_MEDIA_REINDEX) {
        struct stat st;
        // A reindex target that cannot be found is queued in the caller's spelling, without the
        // media test.
        if (vemo::EntryStat(path->c_str(), &st) != 0) return WriteLine(szPath, "", type, szTag, flag);
        if (!IsMediaPath(*path, &blInBin)) return 0;
        return WriteLine(*path, "", type, szTag, flag);
    }
    const bool blMedia = IsMediaPath(*path, &blInBin);
    if (!IsRename(type)) return blMedia ? WriteLine(*path, "", type, szTag, flag) : 0;

    // For a rename, szPath is the new name and szPath2 the old one. It is enough that one side is
    // media-indexed.
    const std::optional<std::string> old = Canonical(szPath2);
    if (!old) return 0;
    bool blOldInBin = false;
    const bool blOldMedia = IsMediaPath(*old, &blOldInBin);
    if (!blMedia && !blOldMedia) return 0;
    struct stat st;
    // The new path must exist, because its kind on disk, not the caller's type, decides between
    // the file and folder operations.
    if (vemo::EntryStat(path->c_str(), &st) != 0) return 0;
    const bool blFolder = S_ISDIR(st.st_mode);
    // A move into the recycle bin is queued as a deletion of the old path, and a move out of it as
    // an addition of the new one.
    if (blOldMedia && blInBin)
        return WriteLine(*old, "", blFolder ? VEMO_MEDIA_FOLDER_DELETE : VEMO_MEDIA_FILE_DELETE, szTag, flag);
    if (blMedia && blOldInBin)
        return WriteLine(*path, "", blFolder ? VEMO_MEDIA_FOLDER_ADD : VEMO_MEDIA_FILE_ADD, szTag, flag);
    // Other renames, including those with only one side media-indexed, are queued with the new
    // path first, as in "n:new:old" for a file.
    return WriteLine(*path, *old, blFolder ? VEMO_MEDIA_FOLDER_RENAME : VEMO_MEDIA_FILE_RENAME, szTag, flag);
}

}  // namespace

extern "C" int VEMOIndexAddEx(const char *szPath, const char *szPath2, int type, const char *szTag, int flag)
try {
    // This comes before the argument check, so a box without media indexing answers 0 even for a
    // null path.
    if (!IndexSupportMedia()) return 0;
    if (!szPath || (IsRename(type) && !szPath2)) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    return AddEx(szPath, szPath2, type, szTag, flag);
}
VEMO_GUARD_END(-1)
