// The unit's failed fans: asked of its first (master) chip.
#include "vemo_ebox.h"

extern "C" int ebox_unit_which_fan_err(EBOX_HANDLE *pHandle, const unsigned int *pInput)
{
    EBOX_HANDLE *pChip = pHandle ? pHandle->pNext : nullptr;
    if (!pChip || !pChip->WhichFanErr) return -1;
    return pChip->WhichFanErr(pChip, pInput);
}
