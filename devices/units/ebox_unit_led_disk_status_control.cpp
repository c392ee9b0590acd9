// The status LED of one bay of the unit: the bays count from 0 over the
// chips in chain order, each chip serving as many as its MaxDiskGet says.
#include "vemo_ebox.h"

extern "C" int ebox_unit_led_disk_status_control(EBOX_HANDLE *pHandle, int status, int bay)
{
    unsigned int idx = static_cast<unsigned int>(bay);
    for (EBOX_HANDLE *pChip = pHandle ? pHandle->pNext : nullptr; pChip; pChip = pChip->pNext) {
        int n = pChip->MaxDiskGet ? pChip->MaxDiskGet(pChip) : 0;
        if (pChip->LedDiskStatusControl && idx < static_cast<unsigned int>(n))
            return pChip->LedDiskStatusControl(pChip, status, static_cast<int>(idx));
        idx -= static_cast<unsigned int>(n);
    }
    return 0;
}
