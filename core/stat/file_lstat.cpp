// VLIBCFileLStat: extended stat of a path itself (a final link is not followed).
#include "private/vemo_log.h"
#include "vemo_stat.h"
#include "vlibc_stat.h"

extern "C" int VLIBCFileLStat(const char *szFilePath, unsigned int flags, VEMOStat *pSt)
{
    if (!VEMO_ARG_OK(((void *)0) != szFilePath, 0)) {
        return -1;
    }
    if (!VEMO_ARG_OK(((void *)0) != pSt, 0)) {
        return -1;
    }
    if (!VEMO_ARG_OK(!(flags & VEMOST_IS_CASELESS), 0)) {
        return -1;
    }
    return vemo::XStatRun(vemo::XStatCall::kLink, szFilePath, -1, flags, pSt);
}
