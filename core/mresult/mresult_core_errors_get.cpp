// VLIBCMResultCoreErrorsGet: the codes of the items.
#include "vlibc_mresult.h"

#include "private/vemo_log.h"

extern "C" int *VLIBCMResultCoreErrorsGet(MResult *pMResult)
{
    if (!VEMO_ARG_OK(((void *)0) != pMResult, 0)) {
        return nullptr;
    }
    return pMResult->nItems ? pMResult->coreErrors : nullptr;
}
