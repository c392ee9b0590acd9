// raid_system_disk_status_get: whether a disk's system partitions need
// repair (2) or are sound (1); 0 when it is in neither system array.
#include "private/vemo_log.h"
#include "vemo_disk_info.h"
#include "vemo_raid_array.h"

namespace {

// Compares whole values, not bits: only a state exactly equal to one of these three counts.
bool Bad(int state) { return state == RAID_DISK_FAULTY || state == RAID_DISK_ERROR || state == RAID_DISK_NOT_MEMBER; }

}  // namespace

// Judges the two states from raid_system_disk_status_detail_get. A bad root state settles the
// answer as 2, and swap is looked at only when root is fine. pStatus may be null when only
// membership matters.
extern "C" int raid_system_disk_status_get(const RAID_SYSTEM *pSystem, const char *szDiskPath, int *pStatus)
{
    if (!VEMO_ARG_OK(NULL != pSystem && NULL != pSystem->pRoot && NULL != pSystem->pSwap && NULL != szDiskPath, 0))
        return -1;
    int root = 0, swap = 0;
    const int rc = raid_system_disk_status_detail_get(pSystem, szDiskPath, &root, &swap);
    if (rc < 0) {
        VEMO_LOG("Fail to get system disk detail status");
        return -1;
    }
    if (rc == 0) {
        // With a return of 0 the status is neither 1 nor 2, so check the return value first.
        if (pStatus) *pStatus = RAID_DISK_NOT_MEMBER;
        return 0;
    }
    int status;
    if (Bad(root)) {
        status = 2;
    } else {
        // A disk assigned to swap needs a good swap member. One not assigned must have none, so
        // even an in-sync swap member gives 2. A failed lookup also gives 2.
        const int assigned = disk_is_assigned_to_swap(szDiskPath);
        if (assigned > 0) status = Bad(swap) ? 2 : 1;
        else if (assigned == 0) status = swap == RAID_DISK_NOT_MEMBER ? 1 : 2;
        else status = 2;
    }
    if (pStatus) *pStatus = status;
    return 1;
}
