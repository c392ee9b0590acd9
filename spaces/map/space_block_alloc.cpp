// space_block_alloc: a new space super block in memory.
#include <stdlib.h>

#include "private/vemo_log.h"
#include "vemo_space_block.h"

// Allocates a zeroed block together with its RAID UUID list; the caller gets both or NULL, and
// releases them with space_block_free.
extern "C" VEMO_BLOCK *space_block_alloc(void)
{
    VEMO_BLOCK *block = static_cast<VEMO_BLOCK *>(calloc(1, sizeof(VEMO_BLOCK)));
    if (block) block->pRaidUUIDs = VLIBCSzListAlloc(1024);
    if (!block || !block->pRaidUUIDs) {
        VEMO_LOG("failed to alloc VEMO_BLOCK, errno=%m");
        // Reached for either failed allocation; free accepts a null block.
        free(block);
        return NULL;
    }
    block->ssdCacheMode = VEMO_BLOCK_SSD_CACHE_NONE;
    return block;
}
