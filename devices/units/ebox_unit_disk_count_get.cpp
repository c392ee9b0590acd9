// The unit's bays: the sum over its chips.
#include "vemo_ebox.h"

#include "private/vemo_log.h"

extern "C" int ebox_unit_disk_count_get(EBOX_HANDLE *pHandle)
{
    if (!pHandle) return -1;
    int total = 0;
    for (EBOX_HANDLE *pChip = pHandle->pNext; pChip; pChip = pChip->pNext) {
        // A chip without the slot adds nothing, so an empty chain gives 0.
        if (!pChip->MaxDiskGet) continue;
        int n = pChip->MaxDiskGet(pChip);
        // One failing chip voids the sum: counts 4 and -1 give -1, not 4.
        if (n < 0) {
            VEMO_LOG("failed to get disk number of host %u", pChip->hostNo);
            return -1;
        }
        total += n;
    }
    return total;
}
