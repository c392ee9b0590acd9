// VEMOCopyOpenAndCheckIsRegular: opens a path and keeps it only when it is a
// regular file.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "private/vemo_guarded.h"
#include "vemo_copy.h"
#include "vlibc_error.h"

// Returns an open descriptor that the caller must close, or -1. The kind is checked on the
// descriptor, not the path, so it describes the very file that was opened. At least one of the two
// stat buffers is required, since the kind is read from it.
extern "C" int VEMOCopyOpenAndCheckIsRegular(const char *szPath, int flags, mode_t mode, struct stat *pSt,
                                             VEMOStat *pVst)
try {
    if (!szPath || (!pSt && !pVst)) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    int fd = open(szPath, flags | O_CLOEXEC, mode);
    if (fd < 0) {
        int err = errno;
        VEMO_SET_ERR(VLIBERR_OPEN);
        errno = err;
        return -1;
    }
    mode_t kind = 0;
    if (pSt) {
        if (fstat(fd, pSt) != 0) {
            int err = errno;
            VEMO_LOG("stat src: [%s] [(%d)%m]", szPath, err);
            // close and the log may change errno, so the saved value is put back for the caller.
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
        // This case sets errno alone, so a caller tells it from a failed open by EINVAL.
        errno = EINVAL;
        return -1;
    }
    return fd;
}
VEMO_GUARD_END(-1)
