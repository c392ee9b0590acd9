// VLIBCFileCrtimeGet: the creation time of a file, or its earliest ordinary
// time when the file system keeps none.
#include "platform/vemo_xstat.h"
#include "private/vemo_log.h"
#include "vemo_stat.h"
#include "vlibc_stat.h"

extern "C" int VLIBCFileCrtimeGet(const char *szFilePath, const VEMOStat *pSt, int caseless, VEMOTimeSpec *pTimeSpec)
{
    if (!VEMO_ARG_OK(((void *)0) != szFilePath, 0)) {
        return -1;
    }
    if (!VEMO_ARG_OK(NULL != pTimeSpec, 0)) {
        return -1;
    }
    unsigned int flags = VEMOST_CRTIME;
    if (!pSt) flags |= VEMOST_STAT;
    if (caseless) flags |= VEMOST_IS_CASELESS;
    VEMOStat st = {};
    if (VEMOXStat(szFilePath, flags, &st) != 0) {
        VEMO_SET_ERR(VLIBERR_READ);
        return -1;
    }
    VEMOStatTime t = vemo::CrtimeUnknown(st.st_crtim) ? vemo::EarliestTime(pSt ? *pSt : st) : st.st_crtim;
    pTimeSpec->tv_sec = t.tv_sec;
    pTimeSpec->tv_nsec = t.tv_nsec;
    return 0;
}
