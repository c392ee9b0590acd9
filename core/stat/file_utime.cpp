// VLIBCFileUTime: sets access, modification and creation times of a file.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/vemo_xstat.h"
#include "private/vemo_log.h"
#include "vlibc_stat.h"

namespace vemo {
namespace {

// The time in this build's time_t; false (EOVERFLOW) when it does not fit.
bool ToTimespec(const VEMOTimeSpec &in, struct timespec *out)
{
    // Casting and comparing back shows whether the value survives: with a 32-bit time_t,
    // 4294967296 seconds would come back as 0 and be refused.
    if (in.tv_sec != static_cast<time_t>(in.tv_sec) || in.tv_nsec != static_cast<long>(in.tv_nsec)) {
        errno = EOVERFLOW;
        return false;
    }
    out->tv_sec = static_cast<time_t>(in.tv_sec);
    out->tv_nsec = static_cast<long>(in.tv_nsec);
    return true;
}

// Sorts an errno into two codes: a refused or unimplemented call counts as not supported,
// everything else, EOVERFLOW from ToTimespec included, as a failed system call.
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
}  // namespace vemo

extern "C" int VLIBCFileUTime(const char *szFilePath, unsigned int flags, const VEMOTimeSpec *pTime)
{
    if (!VEMO_ARG_OK(((void *)0) != szFilePath, 0)) {
        return -1;
    }
    // The creation time is read from pTime[2], so a null array is accepted only without that flag.
    if (!VEMO_ARG_OK(!(flags & VEMO_UTIME_CRTIME) || ((void *)0) != pTime, 0)) {
        return -1;
    }
    if (flags & VEMO_UTIME_ATIME_MTIME) {
        struct timespec times[2];
        // A null pTime skips the conversion; utimensat then gets a null pointer and sets both
        // times to now.
        bool fit = !pTime || (vemo::ToTimespec(pTime[0], &times[0]) && vemo::ToTimespec(pTime[1], &times[1]));
        if (!fit || utimensat(AT_FDCWD, szFilePath, pTime ? times : nullptr, 0) != 0) {
            // Mapped before the log call, which could change errno.
            int code = vemo::MapErrno(errno);
            if (flags & VEMO_UTIME_LOG) VEMO_LOG("failed to __NR_utimensat [%s], err: %m", szFilePath);
            VEMO_SET_ERR(code);
            return -1;
        }
    }
    // Runs second, so access and modification times already set stay changed if this step fails.
    if (flags & VEMO_UTIME_CRTIME) {
        if (VEMOUtime(szFilePath, &pTime[2]) != 0) {
            int code = vemo::MapErrno(errno);
            if (flags & VEMO_UTIME_LOG) VEMO_LOG("failed to VEMOUtime [%s], err: %m", szFilePath);
            VEMO_SET_ERR(code);
            return -1;
        }
    }
    return 0;
}
