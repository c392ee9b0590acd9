// VLIBCBdbOpen: opens a B-tree file; a regular file that is not one is
// removed so that its owner can rebuild it.
#include <db_185.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "vemo_bdb.h"
#include "private/vemo_bdb_open.h"
#include "private/vemo_fd.h"
#include "private/vemo_fixed_file.h"
#include "private/vemo_log.h"
#include "vlibc_bdb.h"

namespace {

constexpr mode_t kDbMode = 0644;
constexpr uint32_t kBtreeMagic = 0x053162;
constexpr size_t kMaxCache = 512u << 20;

// False when the path is a readable regular file that plainly is not a
// B-tree of the library (too short, or another magic number in its meta
// page). Asking the library about such a file only makes it complain on
// standard error; everything else is left to the library. An empty file
// opened for creation is the library's too: it becomes the new database.
bool MayBeBtree(const char *path, int flags)
{
    vemo::UniqueFd fd(open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) return true;
    struct stat st;
    if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
    unsigned char meta[16];
    ssize_t n = pread(fd.get(), meta, sizeof meta, 0);
    if (n < 0) return true;
    if (n == 0 && (flags & O_CREAT)) return true;
    if (n < static_cast<ssize_t>(sizeof meta)) return false;
    uint32_t le = meta[12] | meta[13] << 8 | meta[14] << 16 | static_cast<uint32_t>(meta[15]) << 24;
    uint32_t be = meta[15] | meta[14] << 8 | meta[13] << 16 | static_cast<uint32_t>(meta[12]) << 24;
    return le == kBtreeMagic || be == kBtreeMagic;
}

}  // namespace

BdbHandle *vemo::BdbOpenCached(const char *szPath, int flags, int duplicates, size_t cacheBytes)
{
    if (!szPath || !*szPath) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return nullptr;
    }
    BdbHandle *pDb = static_cast<BdbHandle *>(calloc(1, sizeof(BdbHandle)));
    if (!pDb) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return nullptr;
    }
    struct stat lst;
    bool existed = lstat(szPath, &lst) == 0;

    BTREEINFO info;
    memset(&info, 0, sizeof info);
    info.flags = duplicates == 1 ? R_DUP : 0;
    // The library's 32-bit field; a larger cache is no use to these files.
    info.cachesize = static_cast<unsigned>(std::min<size_t>(cacheBytes, kMaxCache));
    DB *db = nullptr;
    if (existed && !(flags & O_TRUNC) && !MayBeBtree(szPath, flags)) {
        errno = EINVAL;
    } else {
        errno = 0;
        db = dbopen(szPath, flags, kDbMode, DB_BTREE, duplicates == 1 || info.cachesize ? &info : nullptr);
    }
    if (!db) {
        int err = errno;
        switch (err) {
        case EACCES:
            VEMO_SET_ERR(VLIBERR_PERMISSION);
            break;
        case ENOENT:
            VEMO_SET_ERR(VLIBERR_NO_SUCH_FILE);
            break;
        case ENOSPC:
            VEMO_SET_ERR(VLIBERR_NO_SPACE);
            break;
        case EINVAL:
            // Not a database of this kind: a regular file is removed so that
            // its owner rebuilds it; anything else (a link, a device) is
            // left alone. A file handed over by its descriptor has no name
            // here: its caller, who opened it by name, removes it.
            if (vemo::IsDescriptorPath(szPath)) {
                VEMO_SET_ERR(VLIBERR_DB_OPEN);
            } else if (lstat(szPath, &lst) == 0 && S_ISREG(lst.st_mode)) {
                unlink(szPath);
                VEMO_LOG("[%s] format error, remove it.", szPath);
                VEMO_SET_ERR(VLIBERR_DB_OPEN);
            } else {
                VEMO_LOG("[%s] format error, not a regular file, keep it.", szPath);
                VEMO_SET_ERR(VLIBERR_OPEN);
            }
            break;
        default:
            errno = err;
            VEMO_LOG_PRI(LOG_NOTICE, "errno=%d/%m, dbopen failed.", err);
            VEMO_SET_ERR(VLIBERR_OPEN);
            break;
        }
        free(pDb);
        return nullptr;
    }
    vemo::BdbRouteMessages(db->internal);
    if (!existed && (flags & O_CREAT) && geteuid() == 0) {
        // A new file gets its mode whatever the umask; an existing one keeps
        // the mode its owner gave it.
        int fd = db->fd(db);
        if ((fd >= 0 ? fchmod(fd, kDbMode) : chmod(szPath, kDbMode)) != 0)
            VEMO_LOG("errno=%d/%m, chmod failed.", errno);
    }
    pDb->db = db;
    pDb->cursorType = BDB_CURSOR_NEXT;
    return pDb;
}

extern "C" BdbHandle *VLIBCBdbOpen(const char *szPath, int flags, int duplicates)
{
    return vemo::BdbOpenCached(szPath, flags, duplicates, 0);
}
