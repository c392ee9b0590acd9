// space_disk_init: prepares the chosen disks of a new or growing space: the
// plan of their data partitions, system partitions joined to the system
// arrays, old data partitions deleted and the planned ones created.
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_space_init.h"

namespace {

struct Plan {
    SPACE_PARTITION *head = nullptr;
    ~Plan() { space_partition_list_free(head); }
};

int Init(const SPACE_DISK_INIT_REQ *req, SzList **ppPaths, SPACE_PARTITION **ppPlan)
{
    Plan plan;
    int type = 0;
    if (space_disk_data_partition_plan(req, &plan.head, &type) != 0) {
        VEMO_LOG("Failed to decide data partition layout: %d", type);
        return -1;
    }
    if (type != SPACE_DATA_PARTITION_WHOLE_DISK && space_disk_sys_partition_create_join(req->pDisks) != 0) {
        VEMO_LOG("failed to init disks for system");
        return -1;
    }
    // Logical partitions that begin behind partition 5 are added to the
    // disks of a space, whose data partitions stay.
    if (plan.head && (type != SPACE_DATA_PARTITION_LOGICAL || plan.head->partNo == 5))
        space_disk_data_partition_clean(plan.head);
    if (plan.head && space_disk_data_partition_create(type, plan.head) != 0) {
        VEMO_LOG("Failed to create partition: %d", type);
        return -1;
    }
    if (ppPaths) {
        SzList *paths = VLIBCSzListAlloc(128);
        if (!paths) {
            VEMO_LOG("Failed to allocate list, errno=%X", VLIBCErrorStateCode());
            return -1;
        }
        if (space_partition_dump_2_list(plan.head, &paths) != 0) {
            VEMO_LOG("Failed to dump partition element to list");
            VLIBCSzListFree(paths);
            return -1;
        }
        *ppPaths = paths;
    }
    if (ppPlan) {
        *ppPlan = plan.head;
        plan.head = nullptr;
    }
    return 0;
}

}  // namespace

extern "C" int space_disk_init(const SPACE_DISK_INIT_REQ *pReq, SzList **ppPaths, SPACE_PARTITION **ppPlan)
try {
    if (!pReq || (!ppPaths && !ppPlan)) {
        VEMO_LOG("Bad parameters: no disk");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    return Init(pReq, ppPaths, ppPlan);
}
VEMO_GUARD_END(-1)
