// The disk activity lights of the unit: every chip in chain order, stopping
// at the first that fails.
#include "vemo_ebox.h"

#include "private/vemo_log.h"

extern "C" int ebox_unit_led_disk_light(EBOX_HANDLE *pHandle, int blOn)
{
    if (!pHandle) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return 0;
    }
    for (EBOX_HANDLE *pChip = pHandle->pNext; pChip; pChip = pChip->pNext)
        if (pChip->LedDiskLight && pChip->LedDiskLight(pChip, blOn) == 0) return 0;
    return 1;
}
