// space_block_clear: empties a space super block in memory.
#include <string.h>

#include "vemo_space_block.h"

extern "C" void space_block_clear(VEMO_BLOCK *pBlock)
{
    if (!pBlock) return;
    SzList *uuids = pBlock->pRaidUUIDs;
    memset(pBlock, 0, sizeof *pBlock);
    pBlock->version = VEMO_BLOCK_VERSION;
    pBlock->ssdCacheMode = VEMO_BLOCK_SSD_CACHE_NONE;
    pBlock->pRaidUUIDs = uuids;
    if (uuids) VLIBCSzListReset(uuids);
}
