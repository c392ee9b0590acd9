// VLIBCMResultSetPluginError: a plug-in reported an error.
#include "vlibc_mresult.h"

#include "private/vemo_log.h"

extern "C" int VLIBCMResultSetPluginError(MResult *pMResult)
{
    if (!VEMO_ARG_OK(((void *)0) != pMResult, 0)) {
        return -1;
    }
    pMResult->blPluginError = 1;
    return 0;
}
