// raid_is_disk_belong_to: whether a disk (or one of its partitions) carries
// an array's UUID.
#include <string.h>

#include "private/vemo_log.h"
#include "vemo_disk.h"
#include "vemo_raid_array.h"

// Compares the UUID in the superblock of one partition of the disk with the array's own. Every
// failure also returns 0, so 0 means "no" or "could not tell". The array's UUID is fetched anew
// and overwrites pInfo->szUUID.
extern "C" int raid_is_disk_belong_to(RAID_INFO *pInfo, int partNum, const char *szDiskPath)
{
    if (!pInfo || !szDiskPath) {
        VEMO_LOG("Bad parameters");
        return 0;
    }
    if (partNum < 1) {
        // Without a partition number the first member's is used: if that member is partition 3,
        // partition 3 of the given disk is examined.
        DISK_PATH_INFO where{};
        const char *first = pInfo->pDisks ? pInfo->pDisks->szPath : "";
        if (disk_path_parse(first, &where) != 0) {
            VEMO_LOG("Bad disk path [%s]", first);
            return 0;
        }
        partNum = where.partNum;
    }
    if (raid_uuid_get(pInfo->szPath, pInfo->szUUID, sizeof pInfo->szUUID) != 1) {
        VEMO_LOG("Failed to get RAID uuid [%s]", pInfo->szPath);
        return 0;
    }
    char dev[32];
    // Still below 1 after that, so the given path itself is read. It may have at most 31
    // characters, since strcpy needs room for the terminator.
    if (partNum < 1) {
        if (strlen(szDiskPath) >= sizeof dev) return 0;
        strcpy(dev, szDiskPath);
    } else if (disk_device_partition_path_get(szDiskPath, partNum, dev, sizeof dev) != 0) {
        return 0;
    }
    RAID_SUPERBLOCK sb{};
    return raid_superblock_get(dev, &sb) == 1 && strcmp(sb.szUUID, pInfo->szUUID) == 0 ? 1 : 0;
}
