// The unit's power supplies: asked of its first (master) chip.
#include "vemo_ebox.h"

#include "private/vemo_log.h"

extern "C" int ebox_unit_redundant_power_stat_get(EBOX_HANDLE *pHandle, int *pStatus)
{
    if (!pHandle || !pStatus) {
        VEMO_LOG("Wrong parameter");
        return -1;
    }
    EBOX_HANDLE *pChip = pHandle->pNext;
    if (!pChip) return -1;
    if (!pChip->RedundantPowerStatGet) return 0;
    return pChip->RedundantPowerStatGet(pChip, pStatus);
}
