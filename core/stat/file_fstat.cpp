// VLIBCFileFStat: extended stat of an open descriptor.
#include "private/vemo_log.h"
#include "vemo_stat.h"
#include "vlibc_stat.h"

extern "C" int VLIBCFileFStat(int fd, unsigned int flags, VEMOStat *pSt)
{
    if (!VEMO_ARG_OK(0 <= fd, fd)) {
        return -1;
    }
    if (!VEMO_ARG_OK(NULL != pSt, 0)) {
        return -1;
    }
    // A descriptor has no path to look up: not supported.
    if (!VEMO_ARG_OK(!(flags & VEMOST_IS_CASELESS), 0)) {
        VEMO_SET_ERR(VLIBERR_NOT_SUPPORTED);
        return -1;
    }
    return vemo::XStatRun(vemo::XStatCall::kFd, nullptr, fd, flags, pSt);
}
