// raid_decide_status: normal, degraded or crashed from the member states.
#include "private/vemo_log.h"
#include "vemo_raid_array.h"
#include "vemo_raid_level.h"

// Counts the member states, then weighs the members not in sync against the parity count of the
// level. Any member in the error state, or an empty list, means crashed before the level's parity
// is looked at.
extern "C" int raid_decide_status(const RAID_ARRAY_INFO *pArrayInfo, const RAID_DISK *pList, int *pStatus)
{
    if (!VEMO_ARG_OK(NULL != pArrayInfo && NULL != pStatus, 0)) return -1;
    int all = 0, error = 0, inSync = 0;
    for (const RAID_DISK *d = pList; d; d = d->next) {
        ++all;
        if (d->state == RAID_DISK_ERROR) ++error;
        if (d->state == RAID_DISK_IN_SYNC) ++inSync;
    }
    const int level = vemo::raid::LevelBit(pArrayInfo->level);
    if (!level) {
        VEMO_LOG("unknown raid level: %d", pArrayInfo->level);
        return -1;
    }
    if (error > 0 || all == 0) {
        *pStatus = RAID_STATUS_CRASHED;
        return 0;
    }
    // Faulty and spare members are not in sync, so they count as missing. With 6 raid devices and
    // a parity count of 2, 4 in sync is degraded and 3 is crashed.
    const int missing = pArrayInfo->raidDisks - inSync;
    if (missing <= 0) *pStatus = RAID_STATUS_NORMAL;
    else if (missing > raid_parity_disk_count(level, pArrayInfo->raidDisks)) *pStatus = RAID_STATUS_CRASHED;
    else *pStatus = RAID_STATUS_DEGRADED;
    return 0;
}
