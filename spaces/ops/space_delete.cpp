// space_delete: takes a space apart from the top down: its layers and HA
// device, then the pool LV it occupies or its VG, arrays and super blocks;
// the space map is rewritten last.
#include <string.h>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_disk_info.h"
#include "vemo_ha.h"
#include "vemo_lvm.h"
#include "vemo_raid_array.h"
#include "vemo_space_block.h"
#include "vemo_space_delete.h"
#include "vemo_vspace.h"

namespace {

// Strips a space down to its bare disks, stopping at the first step whose failure matters. Virtual
// layers go first, through DeleteLayers for a single space or DeletePoolLayers for a pool's LVs,
// since they sit on the devices removed next. After the HA step, a space on a pool LV gives back
// that LV and its cache info, while one that owns its storage goes through RemoveArrays. Nothing
// is rolled back, so a failed call can leave the space partly dismantled.
bool DeleteLayers(SPACE_INFO &space, const char *szShown)
{
    char device[128] = {0};
    if (virtual_space_delete_all(&space, device, sizeof device) == 0) return true;
    VEMO_LOG_ERRSTATE("failed to delete virtual space on %s. ", szShown);
    return false;
}

// The layers of every LV of a pool that reads as a space.
bool DeletePoolLayers(SPACE_INFO &pool)
{
    if (!pool.pVG) {
        VEMO_LOG("space %s has no VG", pool.szPath);
        return false;
    }
    for (const LVM_LV_INFO *lv = pool.pVG->pLVList; lv; lv = lv->next) {
        SPACE_INFO *pList = nullptr;
        const bool found = space_info_get(lv->szPath, &pList) > 0 && pList;
        // An LV that does not read as a space counts as done. The first real failure ends the
        // walk, with the layers of earlier LVs already gone.
        const bool ok = !found || DeleteLayers(*pList, lv->szPath);
        space_info_free(pList);
        if (!ok) return false;
    }
    return true;
}

// The VG with its PVs, then every array with what sits on it.
int RemoveArrays(SPACE_INFO &space)
{
    // The VG goes before the arrays because its PVs lie on them.
    if (space.pVG && lvm_remove(space.pVG->szPath, space.pVG->pPVList) != 0) {
        VEMO_LOG("failed to remove lvm on %s (0x%X)", space.pVG->szPath, VLIBCErrorStateCode());
        return -1;
    }
    for (RAID_LIST *node = space.pRaidList; node; node = node->next) {
        if (!node->pInfo) continue;
        const char *md = node->pInfo->szPath;
        // Both calls work on the md device by path, so they come before raid_remove takes the
        // array away.
        lvm_rm_lvpath(md);
        disk_dd_kill(md);
        if (raid_remove(node->pInfo) != 0) {
            VEMO_LOG("failed to remove %s (0x%X)", md, VLIBCErrorStateCode());
            return -1;
        }
        // The array is already gone here, so a leftover scrubbing file is logged and the loop goes
        // on.
        if (raid_remove_data_scrubbing(md) != 0) VEMO_LOG("failed to remove data scrubbing tmp file %s", md);
        lvm_pv_remove_all();
    }
    if (space_block_remove(&space) != 0) VEMO_LOG("failed to remove vemo block on space '%s'", space.szPath);
    return 0;
}

}  // namespace

extern "C" int space_delete(SPACE_INFO *pSpace)
try {
    if (!pSpace) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    SPACE_INFO &space = *pSpace;
    switch (space.type) {
    case SPACE_TYPE_VOLUME:
    case SPACE_TYPE_ISCSI_LUN:
    case SPACE_TYPE_UNUSED:
        if (!DeleteLayers(space, space.szPath)) return -1;
        break;
    case SPACE_TYPE_STORAGE_POOL:
        if (!DeletePoolLayers(space)) return -1;
        break;
    case SPACE_TYPE_SSD_CACHE:
        break;
    default:
        VEMO_LOG("unknown space type : %d of space %s", space.type, space.szPath);
        return -1;
    }
    // A failed HA removal is logged and does not stop the deletion.
    if ((space.type == SPACE_TYPE_STORAGE_POOL || space.type == SPACE_TYPE_UNUSED) && ha_is_running() == 1 &&
        ha_space_delete(&space) != 0)
        VEMO_LOG("failed to delete drbd %s", space.szPath);

    // Differing paths mean the space lives on a pool LV, whose pool must survive; equal paths mean
    // its arrays are its own to remove.
    if (strcmp(space.szPath, space.szDevice) != 0) {
        if (space_pool_lv_delete(space.szDevice, space.szPath) != 0) return -1;
        if (space_cache_info_delete(&space) != 0) {
            VEMO_LOG("Fail to delete cache info of space [%s]", space.szPath);
            return -1;
        }
    } else if (RemoveArrays(space) != 0) {
        return -1;
    }
    if (space_map_file_dump() != 0) VEMO_LOG("failed to re-dump files of space");
    return 0;
}
VEMO_GUARD_END(-1)
