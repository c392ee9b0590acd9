// The unit's fan speed: asked of its first (master) chip.
#include "vemo_ebox.h"

extern "C" int ebox_unit_fanspeed_get(EBOX_HANDLE *pHandle)
{
    EBOX_HANDLE *pChip = pHandle ? pHandle->pNext : nullptr;
    if (!pChip || !pChip->FanSpeedGet) return 1;
    return pChip->FanSpeedGet(pChip);
}
