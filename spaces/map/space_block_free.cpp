// space_block_free: frees a space super block and its UUID list.
#include <stdlib.h>

#include "vemo_space_block.h"

extern "C" void space_block_free(VEMO_BLOCK *pBlock)
{
    if (!pBlock) return;
    VLIBCSzListFree(pBlock->pRaidUUIDs);
    free(pBlock);
}
