// VLIBCMResultPluginSuccess: did every plug-in succeed?
#include "vlibc_mresult.h"

#include "private/vemo_log.h"

// Returns 1 while the record's error flag is clear; a null record yields 0.
extern "C" int VLIBCMResultPluginSuccess(const MResult *pMResult)
{
    if (!VEMO_ARG_OK(((void *)0) != pMResult, 0)) {
        return 0;
    }
    return pMResult->blPluginError ? 0 : 1;
}
