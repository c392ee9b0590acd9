// space_disk_data_partition_plan: how the data area of each chosen disk is
// cut: partition 3, the whole disk, or logical partitions, new or matching
// those of the VHR space being grown.
#include <stdlib.h>

#include <memory>
#include <vector>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_partition.h"
#include "vemo_space_init.h"

namespace {

// Works out which partitions the chosen disks should get, as a list of elements that each hold a
// partition number, a size in sectors and the disks concerned. PlanData finds the partition type
// and layout version and lets one of three planners fill a local Plan; only on success do the
// elements move to the caller's list and the type get stored. The logical planners give the
// slicing function the address of the same list head, so its slices and any matched partitions end
// up in one plan. Arrays and lists received from the helpers sit in owners that free them on every
// return.
struct FreeArray {
    void operator()(void *p) const { free(p); }
};
// T is the element type although the pointer leads to an array, so elements are reached through
// get()[i]. The deleter must be free(), since the layout array comes from calloc.
template <typename T>
using CArray = std::unique_ptr<T, FreeArray>;

struct FreeList {
    void operator()(SzList *l) const { VLIBCSzListFree(l); }
};

// The plan built so far; freed unless handed out.
struct Plan {
    SPACE_PARTITION *head = nullptr;
    ~Plan() { space_partition_list_free(head); }
    // Clearing head is what passes ownership on; otherwise the destructor would free the list the
    // caller has just received.
    SPACE_PARTITION *Release()
    {
        SPACE_PARTITION *p = head;
        head = nullptr;
        return p;
    }
};

// Returns null when allocation fails. The caller owns the element until it is pushed onto a plan.
SPACE_PARTITION *Element(int partNo, uint64_t sectors)
{
    SPACE_PARTITION *e = space_partition_list_alloc();
    if (e) {
        e->partNo = partNo;
        e->ullSectors = sectors;
    }
    return e;
}

// Primary partition 3 or the whole disk, on every disk.
int PlanPrimary(const SPACE_DISK_INIT_REQ *req, int type, int layout, Plan *plan)
{
    // The RAID level chooses between separate and common sizes below, so this planner needs it;
    // the logical ones do not read it.
    if (!req->pRaidLevel) {
        VEMO_LOG("Bad parameters");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    SPACE_DISK_SIZE *raw = nullptr;
    const int count = space_disk_size_enum(req->pDisks, layout, &raw);
    CArray<SPACE_DISK_SIZE> sizes(raw);
    if (count < 0) {
        VEMO_LOG("Failed to enum disk size");
        return -1;
    }
    // The whole disk has no partition number, which -1 stands for.
    const int partNo = type == SPACE_DATA_PARTITION_PRIMARY ? 3 : -1;
    // RAID 0 and linear arrays can use disks of unequal size, so each disk gets its own element:
    // free sizes of 1000 and 2000 sectors make two elements. For other levels all disks share one
    // element, sized by the smallest.
    if (*req->pRaidLevel == RAID_LEVEL_0 || *req->pRaidLevel == RAID_LEVEL_LINEAR) {
        for (int i = 0; i < count; ++i) {
            SPACE_PARTITION *e = Element(partNo, sizes.get()[i].ullFree);
            if (!e) return -1;
            // Pushed before its disk is added, so that the plan already owns the element and frees
            // it if adding the disk fails.
            space_partition_list_push(&plan->head, e);
            if (VLIBCSzListPush(&e->pDisks, sizes.get()[i].szPath) < 0) return -1;
        }
    } else if (count > 0) {
        const uint64_t sectors = space_disk_smallest_size_get(type, sizes.get(), count);
        if (sectors == 0) {
            VEMO_LOG("failed to get smallest size of disks");
            return -1;
        }
        SPACE_PARTITION *e = Element(partNo, sectors);
        if (!e) return -1;
        space_partition_list_push(&plan->head, e);
        for (int i = 0; i < count; ++i)
            if (VLIBCSzListPush(&e->pDisks, sizes.get()[i].szPath) < 0) return -1;
    }
    if (!plan->head) VEMO_LOG("null partlist");
    return 0;
}

// A new VHR space: slices over the chosen disks.
int PlanNewLogical(const SPACE_DISK_INIT_REQ *req, int layout, Plan *plan)
{
    SPACE_DISK_SIZE *raw = nullptr;
    const int count = space_disk_size_enum(req->pDisks, layout, &raw);
    CArray<SPACE_DISK_SIZE> sizes(raw);
    if (count < 0) {
        VEMO_LOG("Failed to enum disk size: %d", count);
        return -1;
    }
    // Numbering starts at 5, the first logical partition and the number at which
    // space_disk_data_partition_create cleans the disks first. The zero and the null pointer stand
    // where the growing planner passes the space's own disks.
    SPACE_LOGICAL_PLAN_REQ slice{5, req->redundancy, 0, count, nullptr, sizes.get(), &plan->head, &layout};
    if (space_disk_logical_partition_plan(&slice) != 0) {
        VEMO_LOG("Failed to decide logical partition from free space, disk count=%d", count);
        return -1;
    }
    return 0;
}

// Growing a VHR space: the new disks first take the space's partitions they
// reach, then what is left on all disks is sliced anew.
int PlanGrowLogical(const SPACE_DISK_INIT_REQ *req, int layout, Plan *plan)
{
    const SPACE_INFO *space = req->pSpace;
    SPACE_PART_LAYOUT *rawLayout = nullptr;
    const int parts = space_disk_data_partition_layout_get(space, &rawLayout);
    CArray<SPACE_PART_LAYOUT> partLayout(rawLayout);
    if (parts < 0) {
        VEMO_LOG("Failed to get partition layout of '%s'", space->szPath);
        return -1;
    }
    // The layout array is indexed by partition number, with 5 in slot 0 and 6 in slot 1, so the
    // copies keep ascending order. The matching below and the use of the last entry depend on that
    // order.
    std::vector<SPACE_PART_LAYOUT> existing;
    for (int i = 0; i < parts; ++i) {
        const SPACE_PART_LAYOUT &p = partLayout.get()[i];
        if (p.ullSectors == 0) continue;  // no array on that partition
        VEMO_LOG("PartNo: %d, PartSize: %llu", p.partNo, static_cast<unsigned long long>(p.ullSectors));
        existing.push_back(p);
    }
    if (existing.empty()) {
        VEMO_LOG("Failed to get partition layout of '%s'", space->szPath);
        return -1;
    }

    SPACE_DISK_SIZE *rawNew = nullptr;
    const int newCount = space_disk_size_enum(req->pDisks, layout, &rawNew);
    CArray<SPACE_DISK_SIZE> newDisks(rawNew);
    if (newCount < 0) {
        VEMO_LOG("Failed to enum disk size");
        return -1;
    }
    for (int i = 0; i < newCount; ++i)
        VEMO_LOG("disk path: %s, disk size: %llu", newDisks.get()[i].szPath,
                 static_cast<unsigned long long>(newDisks.get()[i].ullAlignedSize));

    // A disk that does not reach the end of a partition stays out of it and
    // of every later one.
    std::vector<bool> out(static_cast<size_t>(newCount), false);
    // Each partition a disk reaches rewrites its ullFree. With partitions ending at 1999 and 3999,
    // a disk of 5000 sectors goes from 3000 free to 1000. A disk of 3000 joins the first with 1000
    // free, fails the second and drops to 0, so it offers nothing for new slices.
    for (const SPACE_PART_LAYOUT &p : existing) {
        SPACE_PARTITION *e = Element(p.partNo, p.ullSectors);
        if (!e) return -1;
        // The element is not in the plan yet; this holder frees it if a push fails or if no disk
        // joins it.
        std::unique_ptr<SPACE_PARTITION, void (*)(SPACE_PARTITION *)> hold(e, space_partition_list_free);
        for (int i = 0; i < newCount; ++i) {
            SPACE_DISK_SIZE &d = newDisks.get()[i];
            // ullEnd is the last sector of the partition itself, hence the size minus one: a disk
            // of 4000 sectors still holds a partition ending at 3999. Zero is tested first because
            // subtracting from it would wrap to a huge unsigned number.
            if (out[static_cast<size_t>(i)] || d.ullAlignedSize == 0 || d.ullAlignedSize - 1 < p.ullEnd) {
                out[static_cast<size_t>(i)] = true;
                d.ullFree = 0;
                continue;
            }
            d.ullFree = d.ullAlignedSize - p.ullEnd - 1;
            if (VLIBCSzListPush(&e->pDisks, d.szPath) < 0) return -1;
        }
        // No new disk reaches this partition, so it stays out of the plan.
        if (e->pDisks->nItem == 0) continue;
        VEMO_LOG("part no: %d, PartSize: %llu", e->partNo, static_cast<unsigned long long>(e->ullSectors));
        for (int i = 0; i < e->pDisks->nItem; ++i) VEMO_LOG("disk: %s", VLIBCSzListGet(e->pDisks, i));
        space_partition_list_push(&plan->head, hold.release());
    }

    // What the space's own disks have left behind its last partition.
    const SPACE_PART_LAYOUT &last = existing.back();
    std::unique_ptr<SzList, FreeList> members(VLIBCSzListAlloc(512));
    if (!members) {
        VEMO_LOG("Failed to alloc space disks, errno=0x%X", VLIBCErrorStateCode());
        return -1;
    }
    // The enumeration takes the list by address and may change the pointer. Ownership is therefore
    // given up before the call and taken back right after it, before the result is checked, so a
    // failure frees the current list too.
    SzList *memberList = members.release();
    const int memberCount = space_disk_enum(space, &memberList);
    members.reset(memberList);
    if (memberCount < 0) {
        VEMO_LOG("Failed to enum disk of space '%s'", space->szPath);
        return -1;
    }
    SPACE_DISK_SIZE *rawSpace = nullptr;
    const int spaceCount = space_disk_size_enum(members.get(), layout, &rawSpace);
    CArray<SPACE_DISK_SIZE> spaceDisks(rawSpace);
    if (spaceCount < 0) {
        VEMO_LOG("Failed to enum disk size");
        return -1;
    }
    for (int i = 0; i < spaceCount; ++i) {
        SPACE_DISK_SIZE &d = spaceDisks.get()[i];
        // With the last partition ending at 5999, a member of 8000 sectors has 2000 left; one that
        // ends before that point gets 0 instead of a wrapped difference.
        d.ullFree =
            d.ullAlignedSize > 0 && d.ullAlignedSize - 1 >= last.ullEnd ? d.ullAlignedSize - last.ullEnd - 1 : 0;
        VEMO_LOG("disk path: %s, unalloc sectors: %llu", d.szPath, static_cast<unsigned long long>(d.ullFree));
    }

    // Other device types stop here, with just the matched partitions planned.
    if (space->deviceType != SPACE_DEVICE_VHR) return 0;
    // New slices are numbered on from the space: after partition 6 they begin at 7.
    const int start = last.partNo + 1;
    VEMO_LOG("startPartNo: %d", start);
    // Old and new disks are sliced together by the free sizes computed above. The redundancy is
    // that of the existing space, whereas a new space takes it from the request.
    SPACE_LOGICAL_PLAN_REQ slice{start,          space->redundancy, spaceCount, newCount, spaceDisks.get(),
                                 newDisks.get(), &plan->head,       &layout};
    if (space_disk_logical_partition_plan(&slice) != 0) {
        VEMO_LOG("Failed to decide logical partition from unallocated space, disk count=%d", spaceCount + newCount);
        return -1;
    }
    return 0;
}

int PlanData(const SPACE_DISK_INIT_REQ *req, SPACE_PARTITION **ppPlan, int *pType)
{
    int type = 0;
    if (space_disk_data_partition_type_get(req->deviceType, req->pMdNum, &type) != 0) {
        VEMO_LOG("Failed to get disk data partition type");
        return -1;
    }
    int layout = 0;
    const int rc = req->layoutFromDisks ? partition_layout_get_by_disk(req->pDisks, &layout)
                                        : partition_layout_version_get(&layout);
    if (rc < 0) {
        VEMO_LOG("Failed to get layout partition, errno=0x%X", VLIBCErrorStateCode());
        return -1;
    }
    Plan plan;
    int result = -1;
    switch (type) {
    case SPACE_DATA_PARTITION_PRIMARY:
    case SPACE_DATA_PARTITION_WHOLE_DISK:
        result = PlanPrimary(req, type, layout, &plan);
        break;
    case SPACE_DATA_PARTITION_LOGICAL:
        result = req->pSpace ? PlanGrowLogical(req, layout, &plan) : PlanNewLogical(req, layout, &plan);
        break;
    default:
        VEMO_LOG("failed to decide partition layout: %d", type);
        break;
    }
    if (result != 0) return -1;
    // An empty plan is a success too: the caller's list stays as it was and the type is still
    // reported.
    if (plan.head) space_partition_list_push(ppPlan, plan.Release());
    *pType = type;
    return 0;
}

}  // namespace

// The plan is pushed onto *ppPlan and does not replace it, so the caller must pass in a valid list
// or null.
extern "C" int space_disk_data_partition_plan(const SPACE_DISK_INIT_REQ *pReq, SPACE_PARTITION **ppPlan, int *pType)
try {
    if (!pReq || !pReq->pDisks || pReq->pDisks->nItem <= 0 || !ppPlan || !pType) {
        VEMO_LOG("Bad parameters");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    return PlanData(pReq, ppPlan, pType);
}
VEMO_GUARD_END(-1)
