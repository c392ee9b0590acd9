// space_block_get: the space super block of a space.
#include "private/vemo_guarded.h"
#include "vemo_raid_array.h"
#include "vemo_space_block.h"

// Reads the block from the disk for a basic space, otherwise from the first RAID of the space that
// yields one. Returns 1 if found and 0 if not.
extern "C" int space_block_get(SPACE_INFO *pSpace, VEMO_BLOCK *pBlock)
try {
    if (!pSpace || !pBlock) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    if (pSpace->deviceType == SPACE_DEVICE_BASIC) return space_disk_block_get(pSpace->szPath, pBlock) == 1 ? 1 : 0;
    for (RAID_LIST *it = pSpace->pRaidList; it; it = it->next) {
        if (!it->pInfo) continue;
        const int rc = space_raid_block_get(it->pInfo, pBlock);
        if (rc == 1) return 1;
        // One unreadable array is only logged, as the next may still hold the block.
        if (rc < 0) VEMO_LOG("failed to get RAID block of [%s]", it->pInfo->szPath);
    }
    return 0;
}
VEMO_GUARD_END(-1)
