// VLIBCMResultInit: set a record to a number of items with one code.
#include "vlibc_mresult.h"

#include "private/vemo_log.h"

// Grows the record if its block cannot hold the header and nItems codes, then clears the error
// flag and fills in the codes. Growing may move the block, so callers must go on with the returned
// pointer.
extern "C" MResult *VLIBCMResultInit(MResult *pMResult, unsigned int nItems, int code)
{
    if (!VEMO_ARG_OK(((void *)0) != pMResult, 0)) {
        return nullptr;
    }
    const size_t cbNeed = sizeof(MResult) + sizeof(int) * static_cast<size_t>(nItems);
    if (static_cast<size_t>(pMResult->cbAlloc) < cbNeed) {
        MResult *grown = VLIBCMResultExpand(pMResult, cbNeed);
        if (!grown) return nullptr;
        pMResult = grown;
    }
    pMResult->blPluginError = 0;
    pMResult->nItems = nItems;
    for (unsigned int i = 0; i < nItems; i++) pMResult->coreErrors[i] = code;
    return pMResult;
}
