// The unit's fan speed setting: asked of its first (master) chip.
#include "vemo_ebox.h"

extern "C" int ebox_unit_fan_control(EBOX_HANDLE *pHandle, int mode)
{
    EBOX_HANDLE *pChip = pHandle ? pHandle->pNext : nullptr;
    if (!pChip || !pChip->FanControl) return 0;
    return pChip->FanControl(pChip, mode);
}
