// The unit's mode switch: asked of its first (master) chip.
#include "vemo_ebox.h"

#include "private/vemo_log.h"

extern "C" int ebox_unit_switch_mode_get(EBOX_HANDLE *pHandle)
{
    if (!pHandle) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    EBOX_HANDLE *pChip = pHandle ? pHandle->pNext : nullptr;
    if (!pChip || !pChip->SwitchModeGet) return -1;
    return pChip->SwitchModeGet(pChip);
}
