// The unit's register read: asked of its first (master) chip.
#include "vemo_ebox.h"

extern "C" int ebox_unit_read_gpio(EBOX_HANDLE *pHandle, unsigned int reg, unsigned int *pValue)
{
    EBOX_HANDLE *pChip = pHandle ? pHandle->pNext : nullptr;
    if (!pChip || !pChip->ReadGpio) return 0;
    return pChip->ReadGpio(pChip, reg, pValue);
}
