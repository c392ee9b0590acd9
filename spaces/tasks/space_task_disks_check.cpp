// space_task_disks_check: the disk check a storage task on a space needs.
#include "private/vemo_log.h"
#include "vemo_space_task.h"

extern "C" int space_task_disks_check(int task, SPACE_TASK_CTX *pCtx)
{
    if (!pCtx || !pCtx->pSpace) {
        VEMO_LOG("bad parameters");
        return 0;
    }
    const int deviceType = pCtx->pSpace->deviceType;
    if (deviceType == SPACE_DEVICE_MULTI_RAID || (deviceType == SPACE_DEVICE_RAID && pCtx->pGroups))
        return space_repair_disks_check(task, pCtx);
    return space_expand_disks_check(task, pCtx);
}
