// space_ssd_cache_disk_init: makes disks SSD cache disks: out of the system
// arrays and the swap list, every partition deleted, one partition 1.
#include <syslog.h>

#include <memory>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_disk.h"
#include "vemo_disk_info.h"
#include "vemo_partition.h"
#include "vemo_raid_array.h"
#include "vemo_space_init.h"
#include "vlibc_info.h"

namespace {

struct SystemArrays {
    RAID_SYSTEM system{};
    ~SystemArrays() { raid_system_free(&system); }
};

struct FreeList {
    void operator()(SzList *l) const { VLIBCSzListFree(l); }
};

// The disk's member of a system array, or NULL.
const RAID_DISK *MemberOf(const RAID_INFO *array, const char *disk)
{
    RAID_DISK *member = nullptr;
    if (raid_disk_list_search(array->pDisks, disk, &member) != 1) return nullptr;
    return member;
}

// Whether taking the disks out in order leaves each system array an active
// member; the first disk that would take the last one is named in the log.
bool LeavesSystemArrays(const RAID_SYSTEM &system, const SzList *disks)
{
    int rootActive = system.pRoot->activeDisks, swapActive = system.pSwap->activeDisks;
    for (int i = 0; i < disks->nItem; ++i) {
        const char *disk = VLIBCSzListGet(disks, i);
        if (const RAID_DISK *m = MemberOf(system.pRoot, disk)) {
            if (rootActive <= 1) {
                VEMO_LOG("Not enough root device. Can't remove [%s] from md0", disk);
                return false;
            }
            if (m->state & RAID_DISK_IN_SYNC) --rootActive;
        }
        if (const RAID_DISK *m = MemberOf(system.pSwap, disk)) {
            if (swapActive <= 1) {
                VEMO_LOG("Not enough swap device. Can't remove [%s] from md1", disk);
                return false;
            }
            if (m->state & RAID_DISK_IN_SYNC) --swapActive;
        }
    }
    return true;
}

int InitDisk(const RAID_SYSTEM &system, const char *disk, SzList **result)
{
    if (const RAID_DISK *m = MemberOf(system.pRoot, disk)) {
        if (raid_remove_disk("/dev/md0", m->szPath, 1) != 0) {
            VEMO_LOG_ERRSTATE("Fail to remove [%s] from root device. ", disk);
            return -1;
        }
    }
    if (const RAID_DISK *m = MemberOf(system.pSwap, disk)) {
        if (raid_remove_disk("/dev/md1", m->szPath, 1) != 0) {
            VEMO_LOG_ERRSTATE("Fail to remove [%s] from swap device. ", disk);
            return -1;
        }
    }
    if (VLIBCConfSupportCheck("support_config_swap") && disk_assign_to_swap(disk, DISK_SWAP_REMOVE) < 0) {
        VEMO_LOG_ERRSTATE("Fail to remove [%s] from swap list. ", disk);
        return -1;
    }
    partition_clean(disk, PARTITION_CLEAN_ALL);
    VEMO_LOG("[INFO] Clean all partitions of [%s]", disk);
    const PARTITION_ELEMENT cache{1, PARTITION_ID_RAID, 256, 0};
    if (partition_exec(PARTITION_OP_CREATE, disk, &cache) != 0) {
        VEMO_LOG_ERRSTATE("failed to create ssd cache on disk [%s]. ", disk);
        return -1;
    }
    char part[128];
    if (disk_device_partition_path_get(disk, 1, part, sizeof part) != 0 || VLIBCSzListPush(result, part) < 0) return -1;
    VEMO_LOG("[INFO] Create [%s]", part);
    return 0;
}

int Init(const SzList *disks, SzList **paths)
{
    SystemArrays arrays;
    if (raid_system_get(&arrays.system) != 0) {
        VEMO_LOG_PRI(LOG_DEBUG, "Can not render volume status since System RAID can NOT be open.");
        return -1;
    }
    std::unique_ptr<SzList, FreeList> result(VLIBCSzListAlloc(1024));
    if (!result) return -1;
    // Nothing is changed on any disk when one of them holds the last active
    // member of a system array.
    if (!LeavesSystemArrays(arrays.system, disks)) return -1;
    for (int i = 0; i < disks->nItem; ++i) {
        SzList *list = result.release();
        const int rc = InitDisk(arrays.system, VLIBCSzListGet(disks, i), &list);
        result.reset(list);
        if (rc != 0) return -1;
    }
    *paths = result.release();
    return 0;
}

}  // namespace

extern "C" int space_ssd_cache_disk_init(const SzList *pDisks, SzList **ppPaths)
try {
    if (!pDisks || !ppPaths) {
        VEMO_LOG("Bad parameters");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    return Init(pDisks, ppPaths);
}
VEMO_GUARD_END(-1)
