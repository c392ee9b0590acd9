// The unit's power state: asked of its first (master) chip.
#include "vemo_ebox.h"

extern "C" int ebox_unit_power_on_get(EBOX_HANDLE *pHandle, const unsigned int *pInput)
{
    EBOX_HANDLE *pChip = pHandle ? pHandle->pNext : nullptr;
    if (!pChip || !pChip->IsPowerOn) return -1;
    return pChip->IsPowerOn(pChip, pInput);
}
