// space_disk_enum: the disks a space lies on, in byte order, each once.
#include <stddef.h>

#include "private/vemo_log.h"
#include "vemo_disk.h"
#include "vemo_raid_array.h"
#include "vemo_space.h"

namespace {

// Reduces partition paths to disk paths and gathers them in the caller's list. A basic space gives
// its own path, other spaces the members of their arrays, and a disk shared by several arrays is
// added once.
int AddDiskOf(SzList **list, const char *path)
{
    char disk[128];
    if (disk_partition_num_remove(path, disk, sizeof disk) != 0) {
        VEMO_LOG("Bad disk path: %s", path);
        // A path that does not parse is skipped as a success, so the result can lack a disk.
        return 0;
    }
    if (VLIBCSzListFind(*list, disk) >= 0) return 0;
    return VLIBCSzListPush(list, disk) < 0 ? -1 : 0;
}

}  // namespace

extern "C" int space_disk_enum(const SPACE_INFO *pSpace, SzList **ppList)
{
    if (!pSpace || !ppList || !*ppList) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    VLIBCSzListSort(*ppList, SZLIST_SORT_STRCMP);
    if (pSpace->deviceType == SPACE_DEVICE_BASIC) {
        if (AddDiskOf(ppList, pSpace->szPath) < 0) return -1;
    } else {
        for (const RAID_LIST *node = pSpace->pRaidList; node; node = node->next) {
            if (!node->pInfo) continue;
            for (const RAID_DISK *d = node->pInfo->pDisks; d; d = d->next)
                if (AddDiskOf(ppList, d->szPath) < 0) return -1;
        }
    }
    // Entries the caller had already put in the list are counted too.
    return (*ppList)->nItem;
}
