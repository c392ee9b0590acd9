// The unit's power button state: asked of its first (master) chip.
#include "vemo_ebox.h"

#include "private/vemo_log.h"

extern "C" int ebox_unit_is_power_btn_disabled(EBOX_HANDLE *pHandle)
{
    if (!pHandle) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return 0;
    }
    EBOX_HANDLE *pChip = pHandle ? pHandle->pNext : nullptr;
    if (!pChip || !pChip->IsPowerBtnDisabled) return 0;
    return pChip->IsPowerBtnDisabled(pChip);
}
