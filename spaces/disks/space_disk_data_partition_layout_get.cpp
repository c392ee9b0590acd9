// space_disk_data_partition_layout_get: where the data partitions of a
// space's arrays lie, read from the partition table of each array's first
// member.
#include <stdlib.h>

#include "private/vemo_log.h"
#include "vemo_disk.h"
#include "vemo_partition.h"
#include "vemo_space_init.h"

extern "C" int space_disk_data_partition_layout_get(const SPACE_INFO *pSpace, SPACE_PART_LAYOUT **ppOut)
{
    if (!VEMO_ARG_OK(NULL != pSpace && NULL != ppOut, 0)) return -1;
    const int count = raid_list_count(pSpace->pRaidList);
    if (count <= 0) {
        VEMO_LOG("Space '%s' has no RAID", pSpace->szPath);
        return -1;
    }
    auto *layout = static_cast<SPACE_PART_LAYOUT *>(calloc(static_cast<size_t>(count), sizeof(SPACE_PART_LAYOUT)));
    if (!layout) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return -1;
    }
    for (const RAID_LIST *node = pSpace->pRaidList; node; node = node->next) {
        const char *member = node->pInfo && node->pInfo->pDisks ? node->pInfo->pDisks->szPath : "";
        DISK_PATH_INFO where{};
        char disk[128];
        if (disk_path_parse(member, &where) < 0 || disk_partition_num_remove(member, disk, sizeof disk) != 0) {
            VEMO_LOG("Failed to get disk path '%s'", member);
            free(layout);
            return -1;
        }
        // Partition 3 first, then the logical ones in their order; a number
        // that has no place among the space's arrays is refused.
        const int index = where.partNum == 3 ? 0 : where.partNum - 5;
        if ((where.partNum <= 4 && where.partNum != 3) || index >= count) {
            VEMO_LOG("Bad partition number: %d", where.partNum);
            free(layout);
            return -1;
        }
        unsigned long long start = 0;
        int id = 0;
        const unsigned long long sectors = RCPartitionConfigs(where.partNum, disk, &start, &id);
        if (sectors == PARTITION_SECTORS_ALL_ONES || sectors == 0) {
            VEMO_LOG("Failed to get partition '%s' size", member);
            free(layout);
            return -1;
        }
        layout[index] = SPACE_PART_LAYOUT{where.partNum, start, start + sectors - 1, sectors};
    }
    *ppOut = layout;
    return count;
}
