// The unit's full model name: its first (master) chip's.
#include "vemo_ebox.h"

#include <stdio.h>

extern "C" int ebox_unit_unique_get(EBOX_HANDLE *pHandle, char *szBuf, size_t cbBuf)
{
    EBOX_HANDLE *pChip = pHandle ? pHandle->pNext : nullptr;
    if (!pChip || !pChip->UniqueGet) {
        if (szBuf && cbBuf) snprintf(szBuf, cbBuf, "%s", "Unknown");
        return 0;
    }
    return pChip->UniqueGet(pChip, szBuf, cbBuf);
}
