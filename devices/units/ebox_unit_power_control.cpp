// The unit's power switch: asked of its first (master) chip.
#include "vemo_ebox.h"

extern "C" int ebox_unit_power_control(EBOX_HANDLE *pHandle, int blOn)
{
    EBOX_HANDLE *pChip = pHandle ? pHandle->pNext : nullptr;
    if (!pChip || !pChip->PowerControl) return 0;
    return pChip->PowerControl(pChip, blOn);
}
