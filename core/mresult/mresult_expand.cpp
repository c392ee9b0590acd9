// VLIBCMResultExpand: grow a plug-in result record in place.
#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "vlibc_mresult.h"

#include "private/vemo_log.h"

extern "C" MResult *VLIBCMResultExpand(MResult *pMResult, size_t cbNeed)
{
    if (!VEMO_ARG_OK(((void *)0) != pMResult, 0)) {
        return nullptr;
    }
    if (cbNeed <= static_cast<size_t>(pMResult->cbAlloc)) return pMResult;
    if (cbNeed > static_cast<size_t>(INT_MAX) - 8) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return nullptr;
    }
    const size_t cbNew = (cbNeed & ~size_t(7)) + 8;
    // On failure the caller's block stays as it was: the caller still holds it.
    MResult *p = static_cast<MResult *>(realloc(pMResult, cbNew));
    if (!p) {
        VEMO_LOG("realloc(%zu) failed", cbNew);
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return nullptr;
    }
    memset(reinterpret_cast<char *>(p) + p->cbAlloc, 0, cbNew - p->cbAlloc);
    p->cbAlloc = static_cast<int>(cbNew);
    return p;
}
