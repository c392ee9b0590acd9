// space_can_do: whether a storage task is allowed on a space, by what the
// space is built on.
#include "private/vemo_log.h"
#include "vemo_space_task.h"

namespace {

// The first array of the list that allows the task, with its limit.
bool AnyRaidAllows(int task, RAID_LIST *list, SPACE_DISK_LIMIT *limit)
{
    for (RAID_LIST *node = list; node; node = node->next) {
        // Zeroed anew for each array, so figures left by an array that refused never reach the
        // caller's limit.
        SPACE_DISK_LIMIT own{};
        if (node->pInfo && space_is_raid_can_do(task, node->pInfo, &own) == 1) {
            if (limit) *limit = own;
            return true;
        }
    }
    return false;
}

// A null limit means that the caller wants only the yes or no.
void Counts(SPACE_DISK_LIMIT *limit, int maxDisks, int minDisks)
{
    if (!limit) return;
    limit->maxDisks = maxDisks;
    limit->minDisks = minDisks;
}

// Answers mostly from the status of the whole space; the arrays are asked only for
// SPACE_TASK_PARITY_NO_DISK. The limit is filled for repair and expand alone.
int Vhr(int task, SPACE_INFO *space, SPACE_DISK_LIMIT *limit)
{
    if (space_is_crashed(space) || !space->pRaidList) return 0;
    // The largest gap of a single array, not the sum: arrays with 3 of 4 and 1 of 3 disks active
    // give 2.
    int missing = 0;
    for (RAID_LIST *node = space->pRaidList; node; node = node->next)
        if (node->pInfo && node->pInfo->raidDisks - node->pInfo->activeDisks > missing)
            missing = node->pInfo->raidDisks - node->pInfo->activeDisks;
    switch (task) {
    case SPACE_TASK_VHR_ANY:
        return 1;
    case SPACE_TASK_REPAIR:
        // A bit test, so a degraded space that carries further status bits can still be repaired;
        // the plain RAID types below want the status to be exactly degraded.
        if (space->status <= 0 || !(space->status & SPACE_STATUS_RAID_DEGRADED)) return 0;
        Counts(limit, missing, 1);
        return 1;
    case SPACE_TASK_EXPAND:
        if (space->status != 0) return 0;
        Counts(limit, 9999, 1);
        return 1;
    case SPACE_TASK_PARITY_NO_DISK:
        return space->status == 0 && AnyRaidAllows(task, space->pRaidList, nullptr) ? 1 : 0;
    default:
        return 0;
    }
}

// Arrays on both sides of md 100.
int Mixed(int task, SPACE_INFO *space, SPACE_DISK_LIMIT *limit)
{
    if (!space->pRaidList) return 0;
    switch (task) {
    case SPACE_TASK_EXPAND:
        // The arrays only vote here. Null is passed because the limit comes from the fixed counts
        // below, not from the array that agreed.
        if (space->status != 0 || !AnyRaidAllows(task, space->pRaidList, nullptr)) return 0;
        Counts(limit, 9999, 1);
        return 1;
    case SPACE_TASK_NO_DISK:
        if (space->status != 0 || !AnyRaidAllows(task, space->pRaidList, nullptr)) return 0;
        Counts(limit, 9999, 9999);
        return 1;
    case SPACE_TASK_REPAIR: {
        // Of the tasks handled here, only repair looks at the crashed state; the other two need
        // status 0 instead.
        if (space_is_crashed(space)) return 0;
        bool any = false;
        int sum = 0;
        for (RAID_LIST *node = space->pRaidList; node; node = node->next) {
            SPACE_DISK_LIMIT own{};
            if (node->pInfo && space_is_raid_can_do(task, node->pInfo, &own) == 1) {
                any = true;
                // Each degraded array adds its own need: maxima of 1 and 2 give a limit of 3, with
                // a minimum of 1. Vhr takes the largest gap instead.
                sum += own.maxDisks;
            }
        }
        if (!any) return 0;
        Counts(limit, sum, 1);
        return 1;
    }
    default:
        return 0;
    }
}

}  // namespace

// Returns 1 when the task is allowed, 0 when not and -1 for a null space. pLimit may be null; it
// is written only when the answer is 1, and some allowed tasks leave it untouched, so a caller
// should set it beforehand.
extern "C" int space_can_do(int task, SPACE_INFO *pSpace, SPACE_DISK_LIMIT *pLimit)
{
    if (!pSpace) {
        VEMO_LOG("Bad parameters for task: %d", task);
        return -1;
    }
    switch (pSpace->deviceType) {
    case SPACE_DEVICE_VHR:
        return Vhr(task, pSpace, pLimit);
    case SPACE_DEVICE_RAID:
    case SPACE_DEVICE_MD_HIGH:
        if (!pSpace->pRaidList || space_is_crashed(pSpace)) return 0;
        // Exact equality: repair needs the degraded status and nothing else, and all other tasks
        // need 0.
        if (pSpace->status != (task == SPACE_TASK_REPAIR ? SPACE_STATUS_RAID_DEGRADED : 0)) return 0;
        return AnyRaidAllows(task, pSpace->pRaidList, pLimit) ? 1 : 0;
    case SPACE_DEVICE_MD_MIXED:
        return Mixed(task, pSpace, pLimit);
    case SPACE_DEVICE_MULTI_RAID:
        if (!pSpace->pRaidList || space_is_crashed(pSpace)) return 0;
        if (task == SPACE_TASK_REPAIR) {
            if (pSpace->status != SPACE_STATUS_RAID_DEGRADED) return 0;
        } else if (task == SPACE_TASK_EXPAND || task == SPACE_TASK_PARITY_NO_DISK) {
            if (pSpace->status != 0) return 0;
        } else if (task != SPACE_TASK_NO_DISK) {
            // Tasks outside these four are refused before an array is asked.
            return 0;
        }
        return AnyRaidAllows(task, pSpace->pRaidList, pLimit) ? 1 : 0;
    default:  // a basic disk and anything unknown
        return 0;
    }
}
