// VEMOCopyOpenAndCheckIsRegular: opens a path and keeps it only when it is a
// regular file: the file at the name itself, never what a link there leads
// to, and never waiting on a FIFO.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "private/vemo_dir_fd.h"
#include "private/vemo_guarded.h"
#include "vemo_copy.h"
#include "vlibc_error.h"

// Opens the parent folder first and then only the last name relative to it, checks the kind
// through the descriptor, and hands that same descriptor to the caller, who must close it. At
// least one of pSt and pVst is required, since the kind is read from whichever is filled. Each
// failure after the open closes the descriptor and leaves its cause in errno.
extern "C" int VEMOCopyOpenAndCheckIsRegular(const char *szPath, int flags, mode_t mode, struct stat *pSt,
                                             VEMOStat *pVst)
try {
    if (!szPath || (!pSt && !pVst)) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    std::string name;
    vemo::UniqueFd dir = vemo::DirOpenParent(szPath, &name);
    int fd = dir.valid() ? openat(dir.get(), name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode)
                         : -1;
    if (fd < 0) {
        // Setting the error state may change errno, so the cause is saved and put back for the
        // caller.
        int err = errno;
        VEMO_SET_ERR(VLIBERR_OPEN);
        errno = err;
        return -1;
    }
    mode_t kind = 0;
    // Both buffers are filled from the one descriptor, so they describe the file that was opened
    // even if the name changes meanwhile.
    if (pSt) {
        if (fstat(fd, pSt) != 0) {
            int err = errno;
            VEMO_LOG("stat src: [%s] [(%d)%m]", szPath, err);
            close(fd);
            errno = err;
            return -1;
        }
        kind = pSt->st_mode;
    }
    if (pVst) {
        if (VLIBCFileFStat(fd, VEMOST_STAT | VEMOST_EXTRA | VEMOST_CRTIME, pVst) != 0) {
            int err = errno;
            VEMO_LOG("stat src: [%s] [(%d)%m]", szPath, err);
            close(fd);
            errno = err;
            return -1;
        }
        kind = pVst->st_mode;
    }
    if (!S_ISREG(kind)) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    // O_NONBLOCK was added above for the open alone. Unless the caller asked for it, it is taken
    // off again; starting from F_GETFL keeps the other status flags, such as O_APPEND.
    if (!(flags & O_NONBLOCK)) {
        const int fl = fcntl(fd, F_GETFL);
        if (fl < 0 || fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) {
            int err = errno;
            close(fd);
            errno = err;
            return -1;
        }
    }
    return fd;
}
VEMO_GUARD_END(-1)
