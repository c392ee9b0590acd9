// VLIBCMResultInit: set a record to a number of items with one code.
#include "vlibc_mresult.h"

#include <stdint.h>

#include "private/vemo_log.h"

extern "C" MResult *VLIBCMResultInit(MResult *pMResult, unsigned int nItems, int code)
{
    if (!VEMO_ARG_OK(((void *)0) != pMResult, 0)) {
        return nullptr;
    }
    // In 64 bits: a 32-bit size_t wraps for counts from 0x3FFFFFFC.
    const uint64_t cbNeed = sizeof(MResult) + sizeof(int) * static_cast<uint64_t>(nItems);
    if (static_cast<uint64_t>(pMResult->cbAlloc) < cbNeed) {
        MResult *grown = cbNeed > SIZE_MAX ? nullptr : VLIBCMResultExpand(pMResult, static_cast<size_t>(cbNeed));
        if (cbNeed > SIZE_MAX) VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        if (!grown) return nullptr;
        pMResult = grown;
    }
    pMResult->blPluginError = 0;
    pMResult->nItems = nItems;
    for (unsigned int i = 0; i < nItems; i++) pMResult->coreErrors[i] = code;
    return pMResult;
}
