// space_cache_info_delete: forgets the SSD cache recorded for a space, in
// its super block or, for an LV of a storage pool, in the pool meta area.
#include <stdio.h>
#include <string.h>

#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_lvm.h"
#include "vemo_pool_meta.h"
#include "vemo_space_block.h"
#include "vemo_space_delete.h"

namespace {

// Clears the record of a space's SSD cache in whichever of two places holds it. The entry point
// compares the space path with its device path: equal paths lead to reading, changing and writing
// back the super block, different ones to deleting two keys in the meta area of the volume group.
// Both helpers return 0 only when their whole record was cleared.
int ForgetInBlock(SPACE_INFO &space)
{
    VEMO_BLOCK *pBlock = space_block_alloc();
    if (!pBlock) {
        VEMO_LOG_ERRSTATE("Fail to allocate space block. ");
        return -1;
    }
    int rc = -1;
    if (space_block_get(&space, pBlock) != 1) {
        VEMO_LOG("Fail to get vemoblock of space [%s]", space.szPath);
    } else {
        pBlock->ssdCacheMode = VEMO_BLOCK_SSD_CACHE_NONE;
        memset(pBlock->szSsdCacheUUID, 0, sizeof pBlock->szSsdCacheUUID);
        if (space_block_set(&space, pBlock) != 0) VEMO_LOG("Fail to set vemoblock of space [%s]", space.szPath);
        else rc = 0;
    }
    space_block_free(pBlock);
    return rc;
}

int ForgetInPoolMeta(const SPACE_INFO &space)
{
    if (!space.pVG) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    int vgNum = 0;
    char name[sizeof space.szPath] = {0};
    // "/dev/vg1/volume_3" gives the name "volume_3" and so the keys "volume_3_cache_mode" and
    // "volume_3_cache_uuid"; the group number is parsed only to check the form.
    if (sscanf(space.szPath, "/dev/vg%d/%127s", &vgNum, name) != 2) {
        VEMO_LOG("Fail to parse lv name from [%s]", space.szPath);
        return -1;
    }
    for (const char *suffix : {"_cache_mode", "_cache_uuid"}) {
        const std::string key = std::string(name) + suffix;
        if (space_pool_meta_delete(space.pVG->szPath, key.c_str()) != 0) {
            VEMO_LOG_ERRSTATE("Fail to delete space meta [%s] of [%s]. ", key.c_str(), space.pVG->szPath);
            return -1;
        }
    }
    return 0;
}

}  // namespace

extern "C" int space_cache_info_delete(SPACE_INFO *pSpace)
try {
    if (!pSpace) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    // Space types outside these three have no record to clear here, which counts as success.
    if (pSpace->type != SPACE_TYPE_VOLUME && pSpace->type != SPACE_TYPE_ISCSI_LUN &&
        pSpace->type != SPACE_TYPE_SSD_CACHE)
        return 0;
    if (strcmp(pSpace->szPath, pSpace->szDevice) == 0) return ForgetInBlock(*pSpace);
    return ForgetInPoolMeta(*pSpace);
}
VEMO_GUARD_END(-1)
