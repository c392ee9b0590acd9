// space_raid_block_get: placeholder; answers as a box whose arrays carry no
// space super block.
#include "private/vemo_log.h"
#include "vemo_space_block.h"

extern "C" int space_raid_block_get(RAID_INFO *pRaid, VEMO_BLOCK *pBlock)
{
    if (!pRaid || !pBlock) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    return 0;
}
