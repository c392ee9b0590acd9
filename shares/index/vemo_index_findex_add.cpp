// VEMOIndexFindexAdd: queues one file change for the file-index daemon in
// the change queue of the file's share.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "private/vemo_dir_fd.h"
#include "private/vemo_fd.h"
#include "private/vemo_guarded.h"
#include "private/vemo_io.h"
#include "vemo_index.h"
#include "vemo_index_client.h"
#include "vemo_share.h"

namespace {

using vemo::shares::InShareRecycleBin;
using vemo::shares::RelativeToShare;

struct ShareDeleter {
    void operator()(VEMOSHARE *p) const { VEMOShareFree(p); }
};
using SharePtr = std::unique_ptr<VEMOSHARE, ShareDeleter>;

// Tries of a queue that cannot be opened, a second apart.
constexpr int kOpenTries = 16;

// The absolute, canonical form of the path; a path that is gone keeps the
// joined text.
std::string Absolute(const char *szPath)
{
    std::string joined;
    if (szPath[0] == '/') {
        joined = szPath;
    } else {
        char szCwd[PATH_MAX];
        if (!getcwd(szCwd, sizeof szCwd)) szCwd[0] = '\0';
        const char *szRest = strncmp(szPath, "./", 2) == 0 ? szPath + 2 : szPath;
        joined = std::string(szCwd) + "/" + szRest;
    }
    const std::string real = vemo::EntryRealPath(joined.c_str());
    return real.empty() ? joined : real;
}

// Internal volumes only, never a volume root, the store's own files nor a
// path that would break its queue line.
bool Indexable(const std::string &path)
{
    static const char kVolume[] = "/volume";
    if (path.compare(0, sizeof kVolume - 1, kVolume) != 0) return false;
    size_t i = sizeof kVolume - 1;
    const size_t digits = i;
    unsigned long volume = 0;
    while (i < path.size() && path[i] >= '0' && path[i] <= '9' && i - digits < 9)
        volume = volume * 10 + (path[i++] - '0');
    if (i == digits || i >= path.size() || path[i] != '/') return false;
    if (path.size() <= (volume < 10 ? 9u : 10u)) return false;
    for (const char *szPart : {"/@eaDir", "/VEMO@.fileindexdb", "/VEMO@file_index_queue", "/.VEMOPPSDB", "/.DS_Store"})
        if (path.find(szPart) != std::string::npos) return false;
    if (vemo::shares::BreaksQueueLine(path)) {
        VEMO_LOG("A path holding a line break is not queued");
        return false;
    }
    return true;
}

// The canonical path and the share that holds it; false with 0x0D00.
bool Resolve(const char *szPath, std::string *pAbs, SharePtr *pShare)
{
    *pAbs = Absolute(szPath);
    if (!Indexable(*pAbs)) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return false;
    }
    VEMOSHARE *pRaw = nullptr;
    if (VEMOShareGetByAttrStr(pAbs->c_str(), VEMO_SHARE_ATTR_PATH, &pRaw) != 0) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return false;
    }
    pShare->reset(pRaw);
    return true;
}

std::string QueueLine(int code, const std::string &rel, const std::string &rel2)
{
    switch (code) {
    case VEMO_FINDEX_ADD:
        return "a:" + rel + "\n";
    case VEMO_FINDEX_DELETE:
        return "d:" + rel + "\n";
    case VEMO_FINDEX_MOVE_IN:
        return "A:" + rel + "\n";
    case VEMO_FINDEX_RENAME:
        return "N:" + rel + ":" + rel2 + "\n";
    case VEMO_FINDEX_UPDATE:
        return "U:" + rel + "\n";
    case VEMO_FINDEX_MOVE_OUT:
        return "D:" + rel + "\n";
    case VEMO_FINDEX_REINDEX:
        return "R:\n";
    default:
        return "";
    }
}

// Opens (creating it when missing) the queue for synchronous appends; -1
// when it cannot be opened, logged. The queue lies in the share's store
// folder, which everyone may write: it is opened in the folder held, never
// through a link nor waiting on a FIFO, and only a regular file with one
// link counts (a hard link put at the name would have root write another
// file).
int OpenQueue(int dirFd, const std::string &name, const std::string &queue)
{
    const int flags = O_RDWR | O_APPEND | O_SYNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int tries = 0;
    while (tries < kOpenTries) {
        int fd = openat(dirFd, name.c_str(), flags);
        if (fd >= 0) {
            struct stat st;
            if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1) return fd;
            close(fd);
            VEMO_LOG("Failed to open %s (not a regular file of one link).", queue.c_str());
            return -1;
        }
        const int err = errno;
        if (err == ENOENT) {
            fd = openat(dirFd, name.c_str(), flags | O_CREAT | O_EXCL, 0777);
            if (fd >= 0) return fd;
            if (errno == EEXIST) {  // made by another process meanwhile
                ++tries;
                continue;
            }
        } else if (err != EACCES) {
            VEMO_LOG("Failed to open %s (%s).", queue.c_str(), strerror(err));
            return -1;
        }
        VEMO_LOG("Failed to open %s (%s).", queue.c_str(), strerror(errno));
        ++tries;
        sleep(1);
    }
    return -1;
}

// Appends the line of the code to the share's queue under its lock.
void Write(const VEMOSHARE &share, int code, const std::string &path, const std::string &path2)
{
    std::string queue;
    if (!vemo::shares::ShareIndexFile(share.szPath, VEMO_FINDEX_QUEUE_NAME, &queue)) return;
    const std::string line = QueueLine(code, RelativeToShare(share.szPath, path), RelativeToShare(share.szPath, path2));
    if (code == VEMO_FINDEX_REINDEX &&
        (vemo::shares::QueueHasLine(queue + ".tmp", "R:") || vemo::shares::QueueHasLine(queue, "R:")))
        return;
    std::string name;
    const vemo::UniqueFd dir = vemo::DirOpenParent(queue.c_str(), &name);
    if (!dir.valid()) {
        VEMO_LOG("Failed to open the folder of %s (%s).", queue.c_str(), strerror(errno));
        return;
    }
    vemo::UniqueFd fd(OpenQueue(dir.get(), name, queue));
    if (!fd.valid()) return;
    if (flock(fd.get(), LOCK_EX) != 0) {
        VEMO_LOG("Failed to lock file. (%s)", strerror(errno));
        return;
    }
    if (!line.empty() && !vemo::WriteFull(fd.get(), line.data(), line.size()))
        VEMO_LOG("Failed to write data. (%s)", strerror(errno));
    if (flock(fd.get(), LOCK_UN) != 0) VEMO_LOG("Failed to unlock file. (%s)", strerror(errno));
}

void Add(const char *szPath, const char *szPath2, int code)
{
    std::string path;
    SharePtr pShare;
    if (!Resolve(szPath, &path, &pShare)) return;
    if (!(pShare->status & VEMO_SHARE_STATUS_FILEINDEX)) {
        VEMO_SET_ERR(VLIBERR_INDEX_DISABLED);
        return;
    }
    const bool blNewInBin = InShareRecycleBin(pShare->szPath, path);
    if (code != VEMO_FINDEX_RENAME) {
        if (blNewInBin) {
            VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
            return;
        }
        Write(*pShare, code, path, "");
        return;
    }

    std::string old;
    SharePtr pOldShare;
    if (!Resolve(szPath2, &old, &pOldShare)) return;
    const bool blOldInBin = InShareRecycleBin(pOldShare->szPath, old);
    const bool blOneShare = strcmp(pShare->szPath, pOldShare->szPath) == 0;
    const bool blOldIndexed = pOldShare->status & VEMO_SHARE_STATUS_FILEINDEX;
    if (blNewInBin && blOldInBin) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
    } else if (blNewInBin) {
        if (blOldIndexed) Write(*pOldShare, VEMO_FINDEX_MOVE_OUT, old, "");
    } else if (blOldInBin) {
        Write(*pShare, VEMO_FINDEX_MOVE_IN, path, "");
    } else if (blOneShare) {
        Write(*pShare, VEMO_FINDEX_RENAME, path, old);
    } else {
        // Moved between shares: gone from the old one, new in this one.
        if (blOldIndexed) Write(*pOldShare, VEMO_FINDEX_MOVE_OUT, old, "");
        Write(*pShare, VEMO_FINDEX_MOVE_IN, path, "");
    }
}

}  // namespace

extern "C" void VEMOIndexFindexAdd(const char *szPath, const char *szPath2, int code)
try {
    if (!IndexSupportFileIndex()) {
        VEMO_SET_ERR(VLIBERR_INDEX_UNAVAILABLE);
        return;
    }
    if (!szPath || (code == VEMO_FINDEX_RENAME && !szPath2)) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return;
    }
    Add(szPath, szPath2, code);
}
VEMO_GUARD_END()
