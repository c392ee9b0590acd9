// raid_parity_disk_count: how many members a level can lose.
#include "private/vemo_log.h"
#include "vemo_raid_array.h"

// Derives the count from the level: a four-disk RAID 1 can lose 3, RAID 5 one, RAID 6 two. An
// unknown level is logged and gives -1, so check the sign before calculating with the result.
extern "C" int raid_parity_disk_count(int level, int raidDisks)
{
    switch (level) {
    case RAID_LEVEL_0:
    case RAID_LEVEL_LINEAR:
        return 0;
    case RAID_LEVEL_1:
        return raidDisks - 1;
    case RAID_LEVEL_5:
        return 1;
    case RAID_LEVEL_6:
        return 2;
    case RAID_LEVEL_10:
        // Half of the members can go only if the losses fall in different mirror pairs.
        return raidDisks / 2;
    default:
        VEMO_LOG("bad parameters: unknown raid level='%d'", level);
        return -1;
    }
}
