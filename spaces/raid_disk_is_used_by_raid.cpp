// raid_disk_is_used_by_raid: placeholder; answers as a box whose disks are
// members of no md array.
#include "private/vemo_log.h"

extern "C" int raid_disk_is_used_by_raid(const char *szDiskPath, int *pMdNum)
{
    (void)pMdNum;
    if (!szDiskPath) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    VEMO_LOG("raid_disk_is_used_by_raid is not built yet: %s counts as no md member", szDiskPath);
    return 0;
}
