// space_repair_disks_check: whether the disks chosen per array to repair a
// space may be used.
#include "private/vemo_guarded.h"
#include "vemo_space_task.h"

// Walks the groups in list order and returns 1 when none is refused, 0 at the first refusal or
// when the context or its space is missing. The in-use test comes first, so a group without a
// target gets it too. A target for a new RAID is then measured by the level of the space's first
// RAID, and one naming an existing RAID by the limits asked for that RAID and task. An empty group
// list passes.
extern "C" int space_repair_disks_check(int task, SPACE_TASK_CTX *pCtx)
try {
    if (!pCtx || !pCtx->pSpace) {
        VEMO_LOG("bad parameters");
        return 0;
    }
    SPACE_INFO *space = pCtx->pSpace;
    for (SPACE_RAID_DISK_GROUP *group = pCtx->pGroups; group; group = group->next) {
        // A nonzero result of either sign refuses the task, so a failed lookup counts the same as
        // a disk in use.
        if (space_disk_is_in_use(group->pDisks) != 0) {
            VEMO_LOG("stop repairing space, because 1 of disk is in used.");
            return 0;
        }
        if (!group->pTarget) continue;
        if (group->pTarget->newRaid) {
            const RAID_INFO *first = space->pRaidList ? space->pRaidList->pInfo : NULL;
            SPACE_DISK_LIMIT limit{};
            // A space with no RAID yet is measured with level 0.
            space_raid_disk_limit_get(first ? first->level : 0, &limit);
            if (space_disk_check_limit(group->pDisks, &limit) != 0) {
                VEMO_LOG("disk count is outside the limits of the RAID level.");
                return 0;
            }
            continue;
        }
        RAID_SEARCH search{};
        search.szKey = group->pTarget->szMdPath;
        search.keyKind = 1;
        RAID_INFO *raid = NULL;
        if (raid_list_search(space->pRaidList, &search, &raid) != 1 || !raid) continue;
        SPACE_DISK_LIMIT limit{};
        // This call comes before the count check because it is handed the zeroed limit that the
        // check then uses.
        if (space_is_raid_can_do(task, raid, &limit) != 1) {
            VEMO_LOG("RAID [%s] can NOT be [%d]", raid->szPath, task);
            return 0;
        }
        if (space_disk_check_limit(group->pDisks, &limit) != 0) {
            VEMO_LOG("disk size or count is not enough.");
            return 0;
        }
    }
    return 1;
}
VEMO_GUARD_END(0)
