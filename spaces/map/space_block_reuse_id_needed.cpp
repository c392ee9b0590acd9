// space_block_reuse_id_needed: whether a super block filled from a space
// takes a reuse id.
#include "vemo_space_block.h"

extern "C" int space_block_reuse_id_needed(int spaceType, int pathDiffersFromDevice)
{
    switch (spaceType) {
    case SPACE_TYPE_VOLUME:
    case SPACE_TYPE_ISCSI_LUN:
        // A volume or LUN on a pool LV is recorded by its pool.
        return pathDiffersFromDevice ? 0 : 1;
    case SPACE_TYPE_STORAGE_POOL:
    case SPACE_TYPE_UNUSED:
        return 1;
    default:
        return 0;
    }
}
