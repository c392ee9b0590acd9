// raid_superblock_reserve_size_get: the bytes an array keeps on each member
// beyond its member size.
#include "vemo_raid_array.h"

extern "C" uint64_t raid_superblock_reserve_size_get(const RAID_INFO *pInfo)
{
    (void)pInfo;
    return 65536;
}
