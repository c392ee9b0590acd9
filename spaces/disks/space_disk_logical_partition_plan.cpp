// space_disk_logical_partition_plan: slices the free sectors of disks of
// different sizes into logical partitions, each spanning enough disks for
// the space's redundancy.
#include <stdlib.h>

#include <vector>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_space_init.h"
#include "vemo_space_task.h"

namespace {

// Free sectors left on a disk that are too few for one more slice.
constexpr uint64_t kSmallestSlice = 2097151;
constexpr uint64_t kCylinder = 255 * 63;

// The slice made of `free` sectors: whole cylinders, a multiple of 32, less
// the reserve; 0 when nothing is left.
uint64_t CylinderRound(uint64_t free, uint64_t reserve)
{
    // The mask comes after the cylinder rounding and can take off up to 31 sectors more. With
    // 1000000 free and a reserve of 16096: 62 cylinders are 996030, masked 996000, less the
    // reserve 979904. That reserve is itself 503 times 32, so the result stays a multiple of 32.
    const uint64_t rounded = (free - free % kCylinder) & ~static_cast<uint64_t>(31);
    return rounded > reserve ? rounded - reserve : 0;
}

SPACE_PARTITION *NewElement(int partNo, uint64_t sectors)
{
    SPACE_PARTITION *e = space_partition_list_alloc();
    if (!e) {
        VEMO_LOG("Failed to alloc, errno=%m");
        return nullptr;
    }
    e->partNo = partNo;
    e->ullSectors = sectors;
    return e;
}

bool AddDisk(SPACE_PARTITION *e, const char *disk)
{
    if (VLIBCSzListPush(&e->pDisks, disk) >= 0) return true;
    VEMO_LOG("failed to allocate for partition list, errno=%X", VLIBCErrorStateCode());
    return false;
}

// Works in rounds on copies of the request's records, so the caller's free counts do not change.
// Each round takes the smallest free amount from the disks that still have some and lays one
// partition across them, until fewer disks are left than the redundancy needs.
int Plan(SPACE_LOGICAL_PLAN_REQ *req)
{
    std::vector<SPACE_DISK_SIZE> work;
    for (int i = 0; i < req->spaceDiskCount; ++i)
        if (req->pSpaceDisks[i].ullFree > 0) work.push_back(req->pSpaceDisks[i]);
    for (int i = 0; i < req->newDiskCount; ++i)
        if (req->pNewDisks[i].ullFree > 0) work.push_back(req->pNewDisks[i]);
    const int total = static_cast<int>(work.size());
    VEMO_LOG("space disk=%d, new disk=%d, cTotalDisk=%d", req->spaceDiskCount, req->newDiskCount, total);
    // Having no free sectors is a success that adds nothing to ppOut.
    if (total == 0) return 0;

    SPACE_RESERVED_SIZE_REQ cylinder{SPACE_RESERVE_CYLINDER, 0, req->pLayout};
    // With the cylinder flag alone the layout is not consulted, and the reserve is 255 * 63 + 31 =
    // 16096 sectors.
    const uint64_t reserve = space_disk_reserved_size_get(&cylinder);

    SPACE_PARTITION *planned = nullptr;
    // The plan reaches ppOut only at the very end, so a failure before that frees it here and
    // leaves the caller's list as it was.
    auto fail = [&planned] {
        space_partition_list_free(planned);
        return -1;
    };
    // A single disk gets one slice of all its free sectors; redundancy is not looked at in this
    // branch.
    if (total == 1) {
        const uint64_t slice = CylinderRound(work[0].ullFree, reserve);
        if (slice == 0) {
            VEMO_LOG("failed to caculate reserved size %llu", static_cast<unsigned long long>(work[0].ullFree));
            return -1;
        }
        planned = NewElement(req->firstPartNo, slice);
        if (!planned) return -1;
        if (!AddDisk(planned, work[0].szPath)) return fail();
    } else {
        int minDisks = 0;
        if (req->redundancy == 1) {
            minDisks = 2;
        } else if (req->redundancy == 2) {
            minDisks = 4;
        } else {
            VEMO_LOG("redundant disk count (%d) should be 1 or 2", req->redundancy);
            VEMO_LOG("No redundant disk specified");
            VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
            return -1;
        }
        int left = total;
        int partNo = req->firstPartNo;
        // The variable left counts the disks whose ullFree is above 0. Example with redundancy 1,
        // first partition 5 and free sectors of 10, 20 and 20 million: partition 5 spans three
        // disks and takes 10 million from each, partition 6 spans the two others, and left falls
        // to 0.
        while (left >= minDisks) {
            for (SPACE_DISK_SIZE &d : work) {
                // This must come before the search for the smallest size, or a small rest would
                // set the slice for all disks. A rest of 2097151 is dropped, one of 2097152 is
                // kept.
                if (d.ullFree > 0 && d.ullFree <= kSmallestSlice) {
                    d.ullFree = 0;
                    --left;
                }
            }
            if (left < minDisks) break;
            const uint64_t smallest = space_disk_smallest_size_get(2, work.data(), total);
            if (smallest == 0) break;
            const uint64_t slice = CylinderRound(smallest, reserve);
            if (slice == 0) {
                VEMO_LOG("failed to caculate reserved size %llu", static_cast<unsigned long long>(smallest));
                return fail();
            }
            SPACE_PARTITION *e = NewElement(partNo, slice);
            if (!e) return fail();
            // Pushed before its disks are added, so that fail() frees this element along with the
            // others.
            space_partition_list_push(&planned, e);
            for (SPACE_DISK_SIZE &d : work) {
                if (d.ullFree == 0 || d.ullFree < smallest) continue;
                // The disk gives up the whole smallest amount, although the slice is shorter: of
                // 10000000 sectors the partition gets 9976320, and the other 23680 are lost to
                // rounding and reserve.
                d.ullFree -= smallest;
                if (!AddDisk(e, d.szPath)) return fail();
                // A disk used up here leaves the count, which brings the loop to its end.
                if (d.ullFree == 0) --left;
                VEMO_LOG("Free disk: %s (unalloc: %llu, smallest: %llu, cUnallocDisk: %d)", d.szPath,
                         static_cast<unsigned long long>(d.ullFree), static_cast<unsigned long long>(smallest), left);
            }
            VEMO_LOG("[%d] partNo: %d, sectors: %llu", req->firstPartNo, partNo,
                     static_cast<unsigned long long>(slice));
            ++partNo;
        }
    }
    // Nothing was planned if too few disks had more than the smallest slice; that also returns 0.
    if (planned) space_partition_list_push(req->ppOut, planned);
    return 0;
}

}  // namespace

// Partition numbers must start above 0, and a disk array may be null only when its count is 0.
extern "C" int space_disk_logical_partition_plan(SPACE_LOGICAL_PLAN_REQ *pReq)
try {
    if (!pReq || pReq->firstPartNo <= 0 || pReq->spaceDiskCount < 0 || pReq->newDiskCount < 0 || !pReq->ppOut ||
        (pReq->spaceDiskCount > 0 && !pReq->pSpaceDisks) || (pReq->newDiskCount > 0 && !pReq->pNewDisks)) {
        VEMO_LOG("Bad parameters");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    return Plan(pReq);
}
VEMO_GUARD_END(-1)
