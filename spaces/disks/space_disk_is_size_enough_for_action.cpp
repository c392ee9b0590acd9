// space_disk_is_size_enough_for_action: whether every chosen disk is large
// enough for a task on a space.
#include "private/vemo_guarded.h"
#include "vemo_disk_info.h"
#include "vemo_partition.h"
#include "vemo_space_task.h"

namespace {

// Sectors of a disk, or false (logged).
bool Sectors(const char *disk, unsigned long long *sectors)
{
    // disk_size_get reports success as 1, not 0.
    if (disk_size_get(disk, sectors) == 1) return true;
    VEMO_LOG("Failed to get disk size: [%s]", disk);
    return false;
}

}  // namespace

// Returns 0 when the disks are large enough, 1 at the first one that is too small and -1 on an
// error, so 0 is the good answer. A minimum of 0, as a basic space can give, lets each disk pass
// whose size can be read.
extern "C" int space_disk_is_size_enough_for_action(int task, SPACE_INFO *pSpace, SzList *pDisks)
try {
    if (!pSpace || !pDisks) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        VEMO_LOG("bad parameters");
        return -1;
    }
    int layout = 0;
    if (partition_layout_version_get(&layout) != 0) {
        VEMO_LOG("Failed to get partition layout");
        return -1;
    }
    // The null md path makes all arrays of the space count, not one chosen array.
    SPACE_MIN_SIZE_REQ req{pSpace, NULL, &layout};
    uint64_t minimal = 0;
    if (space_minimal_disk_size_get(&req, &minimal) != 0) {
        VEMO_LOG("Failed to get minial disk size of space: [%s]", pSpace->szPath);
        return -1;
    }
    // A VHR space grows by disks like its own: a disk of a member's
    // size passes whatever the minimum says.
    SzList *members = NULL;
    if (task == SPACE_TASK_EXPAND && pSpace->deviceType == SPACE_DEVICE_VHR) {
        members = VLIBCSzListAlloc(1024);
        if (!members) {
            VEMO_LOG("Failed to alloc list");
            return -1;
        }
        if (space_disk_enum(pSpace, &members) < 0) {
            VEMO_LOG("Failed to get space disks");
            VLIBCSzListFree(members);
            return -1;
        }
    }
    int rc = 0;
    for (int i = 0; rc == 0 && i < pDisks->nItem; ++i) {
        const char *disk = VLIBCSzListGet(pDisks, i);
        unsigned long long sectors = 0;
        if (!Sectors(disk, &sectors)) {
            rc = -1;
            break;
        }
        bool sameAsMember = false;
        // Sizes must match to the sector; a disk one sector off goes on to the minimum check. A
        // member whose size cannot be read before a match is found fails the call.
        for (int m = 0; members && !sameAsMember && m < members->nItem; ++m) {
            unsigned long long memberSectors = 0;
            if (!Sectors(VLIBCSzListGet(members, m), &memberSectors)) {
                rc = -1;
                break;
            }
            sameAsMember = memberSectors == sectors;
        }
        // With rc at -1 this ends the loop, as its condition tests rc.
        if (rc != 0 || sameAsMember) continue;
        // The minimum is in bytes: 1000 sectors make 512000, which passes a minimum of 512000 and
        // fails one of 512001.
        if (sectors * 512 < minimal) rc = 1;
    }
    VLIBCSzListFree(members);
    return rc;
}
VEMO_GUARD_END(-1)
