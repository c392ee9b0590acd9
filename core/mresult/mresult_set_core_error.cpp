// VLIBCMResultSetCoreError: the code of one item.
#include "vlibc_mresult.h"

#include "private/vemo_log.h"

// Overwrites one item's code in place without growing the record, so idx must be below its current
// item count.
extern "C" int VLIBCMResultSetCoreError(MResult *pMResult, unsigned int idx, int code)
{
    if (!VEMO_ARG_OK(((void *)0) != pMResult, 0)) {
        return -1;
    }
    if (!VEMO_ARG_OK(idx < pMResult->nItems, idx)) {
        return -1;
    }
    pMResult->coreErrors[idx] = code;
    return 0;
}
