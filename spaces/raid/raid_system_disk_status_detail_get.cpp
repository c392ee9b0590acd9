// raid_system_disk_status_detail_get: a disk's member state in the root and
// swap arrays (32 when it has no member there).
#include "private/vemo_log.h"
#include "vemo_disk.h"
#include "vemo_raid_array.h"

// Reduces the path to its disk, then looks that disk up among the members of the root and then the
// swap array. It returns 1 when the disk is in at least one of them and 0 when it is in neither,
// with both states then set to RAID_DISK_NOT_MEMBER. Both array records must be present, as
// raid_system_get delivers them.
extern "C" int raid_system_disk_status_detail_get(const RAID_SYSTEM *pSystem, const char *szDiskPath, int *pRootState,
                                                  int *pSwapState)
{
    if (!VEMO_ARG_OK(NULL != pSystem && NULL != pSystem->pRoot && NULL != pSystem->pSwap && NULL != szDiskPath &&
                         NULL != pRootState && NULL != pSwapState,
                     0))
        return -1;
    char disk[128];
    if (disk_partition_num_remove(szDiskPath, disk, sizeof disk) != 0) {
        VEMO_LOG("Fail to check root RAID");
        return -1;
    }
    RAID_DISK *member = nullptr;
    int rc = raid_disk_list_search(pSystem->pRoot->pDisks, disk, &member);
    if (rc < 0) {
        VEMO_LOG("Fail to check root RAID");
        return -1;
    }
    *pRootState = rc ? member->state : RAID_DISK_NOT_MEMBER;
    // Kept aside because rc is reused for the swap lookup, and the result needs both answers.
    const bool inRoot = rc != 0;
    member = nullptr;
    rc = raid_disk_list_search(pSystem->pSwap->pDisks, disk, &member);
    // The root state has already been written here, so after -1 the two outputs do not form a
    // valid pair.
    if (rc < 0) {
        VEMO_LOG("Fail to check swap RAID");
        return -1;
    }
    *pSwapState = rc ? member->state : RAID_DISK_NOT_MEMBER;
    return inRoot || rc ? 1 : 0;
}
