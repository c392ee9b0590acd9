// space_raid_block_get: the space super block carried by the disk of one of
// an array's members.
#include "private/vemo_guarded.h"
#include "vemo_space_block.h"

extern "C" int space_raid_block_get(RAID_INFO *pRaid, VEMO_BLOCK *pBlock)
try {
    if (!pRaid || !pBlock) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    for (const RAID_DISK *d = pRaid->pDisks; d; d = d->next) {
        const int rc = space_disk_block_get(d->szPath, pBlock);
        if (rc == 1) return 1;
        if (rc < 0) VEMO_LOG("Failed to get VEMO-block of '%s'", d->szPath);
    }
    return 0;
}
VEMO_GUARD_END(-1)
