// space_expand_disks_check: whether the disks chosen to grow a space may
// be used.
#include "private/vemo_guarded.h"
#include "vemo_space_task.h"

// Returns 1 only when the disks pass each gate in turn: not in use, large enough for the task, a
// task the space supports, and within the limits that space_can_do fills in. A refusal or bad
// arguments give 0.
extern "C" int space_expand_disks_check(int task, SPACE_TASK_CTX *pCtx)
try {
    if (!pCtx || !pCtx->pSpace || !pCtx->pDisks || pCtx->pDisks->nItem <= 0) {
        VEMO_LOG("bad parameters");
        return 0;
    }
    if (space_disk_is_in_use(pCtx->pDisks) != 0) {
        VEMO_SET_ERR(VLIBERR_DISK_IN_USE);
        VEMO_LOG("stop expanding space, because 1 of disk is in used.");
        return 0;
    }
    if (space_disk_is_size_enough_for_action(task, pCtx->pSpace, pCtx->pDisks) != 0) {
        VEMO_LOG("disk size is not enough.");
        return 0;
    }
    SPACE_DISK_LIMIT limit{};
    if (space_can_do(task, pCtx->pSpace, &limit) < 1) {
        VEMO_SET_ERR(VLIBERR_NOT_SUPPORTED);
        return 0;
    }
    // Disk size was already judged for this task above, so the minimum is cleared and the limit
    // check decides on the remaining rules.
    limit.ullMinDiskSize = 0;
    if (space_disk_check_limit(pCtx->pDisks, &limit) != 0) {
        VEMO_LOG("disk count is not enough.");
        return 0;
    }
    return 1;
}
VEMO_GUARD_END(0)
