// raid_disk_is_used_by_raid: whether a disk is a member of an md array,
// judged by the superblocks on its data partitions or on the whole disk.
#include <initializer_list>

#include "private/vemo_log.h"
#include "vemo_disk.h"
#include "vemo_partition.h"
#include "vemo_raid_superblock.h"
#include "vlibc_info.h"

extern "C" int raid_disk_is_used_by_raid(const char *szDiskPath, int *pMdNum)
{
    if (!szDiskPath) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    int md = -1;
    bool used = false;
    for (int part : {3, 5}) {
        char dev[128];
        if (disk_device_partition_path_get(szDiskPath, part, dev, sizeof dev) != 0) continue;
        if (raid_partition_md_num_get(dev, &md) == 1) {
            used = true;
            break;
        }
    }
    if (!used && partition_check_layout(szDiskPath, VLIBCConfSupportRaid(), nullptr) != 1)
        used = raid_partition_md_num_get(szDiskPath, &md) == 1 && md >= 101;
    if (!used) return 0;
    if (pMdNum) *pMdNum = md;
    return 1;
}
