// The unit's fan count: asked of its first (master) chip.
#include "vemo_ebox.h"

extern "C" int ebox_unit_fan_count_get(EBOX_HANDLE *pHandle)
{
    EBOX_HANDLE *pChip = pHandle ? pHandle->pNext : nullptr;
    if (!pChip || !pChip->FanCountGet) return -1;
    return pChip->FanCountGet(pChip);
}
