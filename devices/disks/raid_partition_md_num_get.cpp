// raid_partition_md_num_get: the md number a device's superblock names.
#include <stdio.h>

#include "private/vemo_log.h"
#include "vemo_raid_superblock.h"

extern "C" int raid_partition_md_num_get(const char *szDevPath, int *pMdNum)
{
    if (!szDevPath || !pMdNum) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    RAID_SUPERBLOCK sb{};
    // A failed read and a device without superblock output both end as 0, with *pMdNum untouched.
    // A superblock without a name line leaves szMdPath empty and fails below with -1.
    if (raid_superblock_get(szDevPath, &sb) != 1) return 0;
    int md = -1;
    if (sscanf(sb.szMdPath, "/dev/md%d", &md) != 1) {
        VEMO_LOG("Failed to sscanf [%s], errno=%m", sb.szMdPath);
        return -1;
    }
    *pMdNum = md;
    return 1;
}
