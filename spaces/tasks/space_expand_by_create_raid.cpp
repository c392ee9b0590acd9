// space_expand_by_create_raid: grows a space by a new md array made a PV of
// its VG; a volume's LV is extended over the new room.
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_lvm.h"
#include "vemo_space_raid_task.h"

namespace {

// An array that is not active right after its creation is taken away.
void RemoveInactive(const char *szMdPath, int state)
{
    VEMO_LOG("Chech RAID [%s] state result is [%d], not active right after creation, stop it. (0x%X)", szMdPath, state,
             VLIBCErrorStateCode());
    // Removal needs the full record of the array, so it is read back by path first. The record is
    // freed on both branches, and a failed removal is only logged because the caller returns -1
    // anyway.
    RAID_INFO *pInfo = nullptr;
    const int got = raid_info_get(szMdPath, &pInfo);
    if (got == 1 && pInfo) {
        if (raid_remove(pInfo) != 0) VEMO_LOG("Fail to remove RAID [%s]. (0x%X)", szMdPath, VLIBCErrorStateCode());
    } else {
        VEMO_LOG("Get RAID [%s] info result is [%d], fail to get RAID info. (0x%X)", szMdPath, got,
                 VLIBCErrorStateCode());
    }
    raid_info_free(pInfo);
}

}  // namespace

// Each step needs the one before it: the array must be active to become a PV, and must be a PV to
// join the VG, whose new room the LV then takes. From the PV step on, a failure returns -1 and
// leaves the earlier steps in place.
extern "C" int space_expand_by_create_raid(SPACE_INFO *pSpace, const char *szMdPath, int level, SzList *pPartitions)
try {
    if (!pSpace || !szMdPath || !pPartitions || !pSpace->pRaidList || !pSpace->pRaidList->pInfo || !pSpace->pVG) {
        VEMO_LOG("bad parameters type");
        return -1;
    }
    // The new array gets the super block version of the space's first array.
    const RAID_INFO &first = *pSpace->pRaidList->pInfo;
    const int version[2] = {first.sbMajor, first.sbMinor};
    RAID_CREATE_INFO create{};
    create.szMdPath = szMdPath;
    create.pVersion = version;
    create.level = level;
    create.spareCount = 0;
    // With no spares, each partition counts as a working member: three partitions give a device
    // count of 3.
    create.raidDevCount = pPartitions->nItem;
    create.ullSize = 0;
    create.pDevices = pPartitions;
    // The partitions hold unrelated data, so the array may not be taken as already in sync.
    create.noAssumeClean = 1;
    if (raid_create(&create) != 0) {
        VEMO_LOG("Failed to create RAID on '%s'. Device count=%d", szMdPath, pPartitions->nItem);
        return -1;
    }
    if (const int state = raid_check_active(szMdPath); state != 1) {
        RemoveInactive(szMdPath, state);
        return -1;
    }
    const char *vg = pSpace->pVG->szPath;
    if (lvm_pv_create(szMdPath) != 0) {
        VEMO_LOG("Failed to create pv on %s ", szMdPath);
        return -1;
    }
    if (lvm_vg_expand(vg, szMdPath) != 0) {
        VEMO_LOG("Failed to add %s into %s ", szMdPath, vg);
        return -1;
    }
    space_expand_block_write(pSpace, szMdPath, pPartitions);
    // A storage pool is done once the VG has the room, which stays free there for later use.
    if (pSpace->type == SPACE_TYPE_STORAGE_POOL) return 0;
    if (lvm_lv_expand(vg, "lv", 0) != 0) {
        VEMO_LOG("Failed to expand %s", vg);
        return -1;
    }
    return 0;
}
VEMO_GUARD_END(-1)
