// The status LEDs of all bays of the unit: every chip in chain order.
#include "vemo_ebox.h"

extern "C" int ebox_unit_led_disk_status_all_control(EBOX_HANDLE *pHandle, int status)
{
    int ret = 0;
    for (EBOX_HANDLE *pChip = pHandle ? pHandle->pNext : nullptr; pChip; pChip = pChip->pNext)
        if (pChip->LedDiskStatusAllControl) ret = pChip->LedDiskStatusAllControl(pChip, status);
    return ret;
}
