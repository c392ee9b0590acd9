// VLIBCFileStat: extended stat by path.
#include "private/vemo_log.h"
#include "vemo_stat.h"
#include "vlibc_stat.h"

// Stats by path through XStatRun, which also fills in an unknown creation time when VEMOST_CRTIME
// is set. Passes -1 as descriptor, which the kPath call ignores.
extern "C" int VLIBCFileStat(const char *szFilePath, unsigned int flags, VEMOStat *pSt)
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
    return vemo::XStatRun(vemo::XStatCall::kPath, szFilePath, -1, flags, pSt);
}
