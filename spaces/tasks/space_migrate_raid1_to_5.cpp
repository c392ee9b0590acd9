// space_migrate_raid1_to_5: turns a space's RAID 1 into a RAID 5 in place.
// The array is re-created as a two-device mirror over its first member and
// a new partition with the data offset it had, synchronised, and switched
// to RAID 5 through the md driver; the super blocks learn the new UUID.
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "vemo_by_name_allowed.h"
#include "private/vemo_fd.h"
#include "private/vemo_guarded.h"
#include "private/vemo_io.h"
#include "private/vemo_log.h"
#include "vemo_lvm.h"
#include "devices/vemo_raid_create.h"
#include "vemo_space_block.h"
#include "vemo_space_lock.h"
#include "vemo_space_raid_task.h"
#include "vemo_vspace.h"

namespace {

constexpr int kLockTimeout = 10;

// A volume, or a storage pool holding a volume LV.
bool HoldsVolume(const SPACE_INFO &space)
{
    if (space.type == SPACE_TYPE_VOLUME) return true;
    if (space.type != SPACE_TYPE_STORAGE_POOL || !space.pVG) return false;
    for (const LVM_LV_INFO *lv = space.pVG->pLVList; lv; lv = lv->next)
        if (lv->kind == LVM_LV_KIND_VOLUME) return true;
    return false;
}

// Writes "raid5" to the md driver's level attribute of the array. 0, or an
// errno value.
int SwitchToRaid5(int mdNum)
{
    const std::string attr = "/sys/block/md" + std::to_string(mdNum) + "/md/level";
    vemo::UniqueFd fd(vemo::spaces::SysfsOpen(attr.c_str(), O_WRONLY | O_NOFOLLOW));
    if (fd.get() < 0) return errno ? errno : EIO;
    static const char kLevel[] = "raid5";
    if (!vemo::WriteFull(fd.get(), kLevel, sizeof kLevel - 1)) return errno ? errno : EIO;
    return 0;
}

// Stops the array, re-creates it as a two-device RAID 1, waits for its sync
// and switches it to RAID 5. 0, or -1 (a failing create assembles the old
// array again; later failures leave it as they found it).
int Rebuild(SPACE_MIGRATE_REQ &req, uint64_t dataOffsetKiB)
{
    RAID_INFO &raid = *req.pRaid;
    const char *md = raid.szPath;
    if (raid_stop(md) != 0) {
        VEMO_LOG("Failed to stop '%s'", md);
        VEMO_LOG("failed to migrate RAID %s", md);
        return -1;
    }
    SzList *pDevices = VLIBCSzListAlloc(64);
    if (!pDevices || VLIBCSzListPush(&pDevices, req.pMember->szPath) < 0 ||
        VLIBCSzListPush(&pDevices, req.szPartition) < 0) {
        VLIBCSzListFree(pDevices);
        VEMO_LOG("Failed to create %s (RAID-1): designed: 2, spare: 0", md);
        raid_assemble_by_info(&raid);
        VEMO_LOG("failed to migrate RAID %s", md);
        return -1;
    }
    const int version[2] = {raid.sbMajor, raid.sbMinor};
    RAID_CREATE_INFO create{};
    create.szMdPath = md;
    create.pVersion = version;
    create.level = RAID_LEVEL_1;
    create.spareCount = 0;
    create.raidDevCount = 2;
    create.ullSize = raid.ullMemberSize;
    create.pDevices = pDevices;
    // A one-disk or degraded mirror is synchronised; a sound pair is clean.
    create.noAssumeClean = raid_disk_count(raid.pDisks, RAID_DISK_IN_SYNC) < 2 ? 1 : 0;
    const int created = vemo::raid::CreateArray(&create, dataOffsetKiB);
    VLIBCSzListFree(pDevices);
    if (created != 0) {
        VEMO_LOG("Failed to create %s (RAID-1): designed: 2, spare: 0", md);
        raid_assemble_by_info(&raid);
        VEMO_LOG("failed to migrate RAID %s", md);
        return -1;
    }
    if (raid_rebuild_wait(md, RAID_STATUS_NORMAL) != 0) {
        VEMO_LOG("RAID '%s' rebuilding err. Stop waiting", md);
        VEMO_LOG("failed to migrate RAID %s", md);
        return -1;
    }
    if (const int err = SwitchToRaid5(raid.mdNum); err != 0) {
        VEMO_LOG("Failed to change '%s' (RAID-1) to (RAID-5), errno=%d", md, err);
        VEMO_LOG("failed to migrate RAID %s", md);
        return -1;
    }
    return 0;
}

// Every virtual space on a RAID space without VG learns the array's UUID.
void TellLayers(SPACE_MIGRATE_REQ &req)
{
    char uuid[64] = {0};
    if (raid_uuid_get(req.pRaid->szPath, uuid, sizeof uuid) != 1) {
        VEMO_LOG("Failed to get New RAID UUID [%s]", req.pRaid->szPath);
        return;
    }
    VSPACE_CHANGE_REQUEST change{};
    change.flags = VSPACE_CHANGE_UUID;
    change.pSpace = req.pSpace;
    change.szNewUUID = uuid;
    if (virtual_space_change_all(&change) != 0)
        VEMO_LOG("failed to change UUID of all virtual spaces on %s", req.pSpace->szPath);
}

}  // namespace

extern "C" int space_migrate_raid1_to_5(SPACE_MIGRATE_REQ *pReq)
try {
    if (!pReq || !pReq->pRaid || !pReq->pSpace || !pReq->pMember || !pReq->szPartition) {
        VEMO_LOG("bad parameters");
        return -1;
    }
    SPACE_MIGRATE_REQ &req = *pReq;
    SPACE_INFO &space = *req.pSpace;
    RAID_INFO &raid = *req.pRaid;
    const char *md = raid.szPath;

    // The re-created array must find the data where it is: without the
    // first member's data offset nothing is touched.
    uint64_t dataOffsetKiB = 0;
    if (raid.sbMajor == 1 && !vemo::raid::DataOffsetKiB(req.pMember->szPath, &dataOffsetKiB)) {
        VEMO_LOG("Failed to read the data offset of '%s' in %s", req.pMember->szPath, md);
        return -1;
    }

    const bool volumeStep = HoldsVolume(space);
    if (volumeStep) space_migrate_progress_notify(&req, 8, nullptr);
    space_migrate_progress_notify(&req, 10, space.szReference);

    int rc = -1;
    bool deactivated = false, newUuidStage = false;
    const int lock = space_lock(SPACE_LOCK_ACTION_LVM_VG, kLockTimeout);
    if (lock < 0) {
        VEMO_LOG_ERRSTATE("lock 'storage manager failed, vemoerr=");
    } else if (space.pVG && lvm_vg_deactivate(space.pVG->szPath) != 0) {
        VEMO_LOG("Failed to deactivate %s", space.pVG->szPath);
    } else {
        deactivated = space.pVG != nullptr;
        space_migrate_progress_notify(&req, 5, md);
        char oldUUID[64] = {0};
        bool failed = true;
        if (raid_uuid_get(md, oldUUID, sizeof oldUUID) != 1) {
            VEMO_LOG("Failed to get original UUID of RAID: %s", md);
        } else if (Rebuild(req, dataOffsetKiB) == 0) {
            newUuidStage = true;
            char newUUID[64] = {0};
            if (raid_uuid_get(md, newUUID, sizeof newUUID) != 1) {
                VEMO_LOG("Failed to get new UUID of RAID: %s", md);
            } else {
                SzList *pNewDisks = VLIBCSzListAlloc(64);
                SPACE_BLOCK_UPDATE_REQ update{};
                update.pSpace = &space;
                update.szOldRaidUUID = oldUUID;
                update.szNewRaidUUID = newUUID;
                update.pNewDisks = pNewDisks;
                if (!pNewDisks || VLIBCSzListPush(&update.pNewDisks, req.szPartition) < 0 ||
                    space_block_update(&update) != 0)
                    VEMO_LOG("Failed to update vemo-block of %s and %s", md, req.szPartition);
                VLIBCSzListFree(update.pNewDisks);
                if (deactivated && lvm_vg_activate(space.pVG->szPath) != 0) {
                    VEMO_LOG("Failed to activate %s", space.pVG->szPath);
                } else {
                    deactivated = false;
                    failed = false;
                    rc = 0;
                }
            }
        }
        if (failed && deactivated && lvm_vg_activate(space.pVG->szPath) != 0)
            VEMO_LOG("Failed to activate %s", space.pVG->szPath);
    }

    if (lock >= 0) space_unlock(lock);
    if (newUuidStage && space.deviceType == SPACE_DEVICE_RAID && !space.pVG) TellLayers(req);
    space_migrate_progress_notify(&req, 11, space.szReference);
    if (volumeStep) space_migrate_progress_notify(&req, 9, nullptr);
    return rc;
}
VEMO_GUARD_END(-1)
