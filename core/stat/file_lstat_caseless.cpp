// VLIBCFileLStatCaseless: extended stat of a path itself, looked up without
// regard to case.
#include "private/vemo_log.h"
#include "vemo_stat.h"
#include "vlibc_stat.h"

extern "C" int VLIBCFileLStatCaseless(const char *szFilePath, unsigned int flags, VEMOStat *pSt)
{
    if (!VEMO_ARG_OK(((void *)0) != szFilePath, 0)) {
        return -1;
    }
    if (!VEMO_ARG_OK(((void *)0) != pSt, 0)) {
        return -1;
    }
    return vemo::XStatRun(vemo::XStatCall::kLink, szFilePath, -1, flags | VEMOST_IS_CASELESS, pSt);
}
