// The unit's RAID-ready LED: asked of its first (master) chip.
#include "vemo_ebox.h"

extern "C" int ebox_unit_led_raid_ready_control(EBOX_HANDLE *pHandle, int mode)
{
    EBOX_HANDLE *pChip = pHandle ? pHandle->pNext : nullptr;
    if (!pChip || !pChip->LedRaidReadyControl) return 0;
    return pChip->LedRaidReadyControl(pChip, mode);
}
