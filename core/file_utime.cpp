// VLIBCFileUTime: sets access, modification and creation times of a file.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/vemo_xstat.h"
#include "private/vemo_log.h"
#include "vlibc_stat.h"

namespace {

// Permission refusals and a missing system call become VLIBERR_NOT_SUPPORTED; other errors become
// VLIBERR_SYSCALL.
int MapErrno(int err)
{
    switch (err) {
    case EPERM:
    case EACCES:
    case ENOSYS:
        return VLIBERR_NOT_SUPPORTED;
    default:
        return VLIBERR_SYSCALL;
    }
}

}  // namespace

// pTime is an array: entries 0 and 1 hold access and modification time, entry 2 creation time. The
// two steps are independent, so if the second fails the times set by the first remain.
extern "C" int VLIBCFileUTime(const char *szFilePath, unsigned int flags, const struct timespec *pTime)
{
    if (!VEMO_ARG_OK(((void *)0) != szFilePath, 0)) {
        return -1;
    }
    // Null is refused only for creation time, because utimensat takes null as the current time.
    if (!VEMO_ARG_OK(!(flags & VEMO_UTIME_CRTIME) || ((void *)0) != pTime, 0)) {
        return -1;
    }
    if (flags & VEMO_UTIME_ATIME_MTIME) {
        if (utimensat(AT_FDCWD, szFilePath, pTime, 0) != 0) {
            // Mapped before logging, which could overwrite errno.
            int code = MapErrno(errno);
            if (flags & VEMO_UTIME_LOG) VEMO_LOG("failed to __NR_utimensat [%s], err: %m", szFilePath);
            VEMO_SET_ERR(code);
            return -1;
        }
    }
    if (flags & VEMO_UTIME_CRTIME) {
        if (VEMOUtime(szFilePath, &pTime[2]) != 0) {
            int code = MapErrno(errno);
            if (flags & VEMO_UTIME_LOG) VEMO_LOG("failed to VEMOUtime [%s], err: %m", szFilePath);
            VEMO_SET_ERR(code);
            return -1;
        }
    }
    return 0;
}
