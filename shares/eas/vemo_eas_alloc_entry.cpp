// VEMOEASAllocEntry: more entry slots for a stream handle.
#include <stdlib.h>
#include <string.h>

#include "private/vemo_log.h"
#include "vemo_eas.h"

// Grows the entry array by nSlots, or by 5 when 0 is given, and leaves the old array in place on
// failure. The array may move, so pointers into it must be fetched again.
extern "C" int VEMOEASAllocEntry(EAS_HANDLE *pHandle, int nSlots)
{
    if (!pHandle || nSlots < 0) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    if (nSlots == 0) nSlots = 5;
    size_t total = static_cast<size_t>(pHandle->nAlloc) + static_cast<size_t>(nSlots);
    auto *grown = static_cast<EAS_ENTRY *>(realloc(pHandle->entries, total * sizeof(EAS_ENTRY)));
    if (!grown) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return -1;
    }
    // FreeEntries frees the name of every slot, so new ones must start as null.
    memset(grown + pHandle->nAlloc, 0, static_cast<size_t>(nSlots) * sizeof(EAS_ENTRY));
    pHandle->entries = grown;
    pHandle->nAlloc = static_cast<int>(total);
    return 0;
}
