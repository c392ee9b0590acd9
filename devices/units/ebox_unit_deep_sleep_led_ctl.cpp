// The unit's deep-sleep LED: asked of its first (master) chip.
#include "vemo_ebox.h"

#include "private/vemo_log.h"

extern "C" int ebox_unit_deep_sleep_led_ctl(EBOX_HANDLE *pHandle, int blOn)
{
    if (!pHandle) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return 0;
    }
    EBOX_HANDLE *pChip = pHandle ? pHandle->pNext : nullptr;
    if (!pChip || !pChip->DeepSleepLedCtl) return 1;
    return pChip->DeepSleepLedCtl(pChip, blOn);
}
