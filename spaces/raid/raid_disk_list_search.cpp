// raid_disk_list_search: the member on a disk, partition numbers ignored.
#include <string.h>

#include "private/vemo_log.h"
#include "vemo_disk.h"
#include "vemo_raid_array.h"

// Strips the partition number from both sides before comparing, and the first match wins. An
// unusable path counts as not found.
extern "C" int raid_disk_list_search(RAID_DISK *pList, const char *szDiskPath, RAID_DISK **ppDisk)
{
    if (!VEMO_ARG_OK(NULL != szDiskPath, 0)) return -1;
    char want[128];
    if (disk_partition_num_remove(szDiskPath, want, sizeof want) != 0) return 0;
    for (RAID_DISK *d = pList; d; d = d->next) {
        char have[128];
        if (disk_partition_num_remove(d->szPath, have, sizeof have) != 0) continue;
        if (strcmp(have, want) == 0) {
            // The result points into the list and is not a copy; pass null to ask only whether a
            // member exists.
            if (ppDisk) *ppDisk = d;
            return 1;
        }
    }
    return 0;
}
