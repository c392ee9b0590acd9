// The unit's power button setting: asked of its first (master) chip.
#include "vemo_ebox.h"

#include "private/vemo_log.h"

extern "C" int ebox_unit_power_btn_disable_set(EBOX_HANDLE *pHandle, int blDisable)
{
    if (!pHandle) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return 0;
    }
    EBOX_HANDLE *pChip = pHandle ? pHandle->pNext : nullptr;
    if (!pChip || !pChip->PowerBtnDisableSet) return 0;
    return pChip->PowerBtnDisableSet(pChip, blDisable);
}
