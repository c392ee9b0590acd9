// The unit's command bits of a register: asked of its first (master) chip.
#include "vemo_ebox.h"

extern "C" unsigned int ebox_unit_gpio_cmd_get(EBOX_HANDLE *pHandle, unsigned int reg)
{
    EBOX_HANDLE *pChip = pHandle ? pHandle->pNext : nullptr;
    if (!pChip || !pChip->GpioCmdGet) return reg;
    return pChip->GpioCmdGet(pChip, reg);
}
