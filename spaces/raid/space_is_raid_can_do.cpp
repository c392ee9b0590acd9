// space_is_raid_can_do: whether a storage task is allowed on one array, and
// with how many disks of which size.
#include "private/vemo_log.h"
#include "vemo_space_task.h"

namespace {

// Counts members that have at least one bit of the mask; a member with two of the bits still
// counts once.
int Members(const RAID_DISK *list, int mask)
{
    int n = 0;
    for (; list; list = list->next)
        if (list->state & mask) ++n;
    return n;
}

}  // namespace

// Refuses unsuitable arrays first, then lets the task decide from level, slot count and members.
// The early refusals and an unknown task leave pLimit untouched, so its values are meaningful only
// when the result is 1.
extern "C" int space_is_raid_can_do(int task, RAID_INFO *pRaid, SPACE_DISK_LIMIT *pLimit)
{
    if (!pRaid) {
        VEMO_LOG("Bad parameters: task: %d", task);
        return 0;
    }
    // A running resync, recovery or reshape, a member in error or a spare
    // holding a slot: no task at all.
    if (pRaid->sync.state != 0 || Members(pRaid->pDisks, RAID_DISK_ERROR | RAID_DISK_SPARE_SLOT) > 0 ||
        (task != SPACE_TASK_REPAIR && pRaid->status == RAID_STATUS_DEGRADED))
        return 0;

    const int level = pRaid->level;
    const int devices = pRaid->raidDisks;
    // A degraded array gets this far only for a repair, but a crashed one is not refused above, so
    // the cases that need a sound array test this themselves.
    const bool normal = pRaid->status == RAID_STATUS_NORMAL;
    bool allowed = false;
    int maxDisks = 0, minDisks = 0;
    switch (task) {
    case SPACE_TASK_REPAIR: {
        // Slots without an in-sync member: 4 slots with 3 in sync give 1. With two slots open the
        // limits are 1 to 2, so a repair may fill just one of them.
        const int n = devices - Members(pRaid->pDisks, RAID_DISK_IN_SYNC);
        if (pRaid->status == RAID_STATUS_DEGRADED) {
            allowed = n > 0;
            maxDisks = n;
            minDisks = allowed ? 1 : 0;
        }
        break;
    }
    case SPACE_TASK_EXPAND:
        allowed = (level == RAID_LEVEL_5 || level == RAID_LEVEL_6 || level == RAID_LEVEL_LINEAR) && normal;
        if (allowed) maxDisks = 9999, minDisks = 1;
        break;
    case SPACE_TASK_NO_DISK:
        allowed = level != RAID_LEVEL_0 && level != RAID_LEVEL_10 && level != RAID_LEVEL_LINEAR && normal;
        break;
    case SPACE_TASK_BASIC_TO_RAID1:
        // A RAID 1 with a single slot is what counts as basic here.
        allowed = level == RAID_LEVEL_1 && devices == 1;
        if (allowed) maxDisks = 3, minDisks = 1;
        break;
    case SPACE_TASK_RAID1_TO_RAID5:
        allowed = level == RAID_LEVEL_1;
        // The result needs three members in total: from one device at least 2 more are required,
        // from two 1, and from three or more none.
        if (allowed) maxDisks = 9999, minDisks = devices > 2 ? 0 : 3 - devices;
        break;
    case SPACE_TASK_RAID5_DISK_OR_SPARE:
        allowed = level == RAID_LEVEL_5;
        // A spare already in the array can serve, so a new disk is required only when there is
        // none.
        if (allowed) maxDisks = 9999, minDisks = Members(pRaid->pDisks, RAID_DISK_SPARE) == 0 ? 1 : 0;
        break;
    case SPACE_TASK_RAID1_UP_TO_FOUR:
        if (level == RAID_LEVEL_1 && devices > 1) {
            // Room left up to four members: two devices allow 1 or 2 more, while four leave 0 and
            // the task is refused.
            const int n = 4 - devices;
            allowed = n > 0;
            maxDisks = n;
            minDisks = allowed ? 1 : 0;
        }
        break;
    case SPACE_TASK_RAID1_FOUR_OR_RAID5_ONE:
        if (level == RAID_LEVEL_1) {
            allowed = true;
            maxDisks = 9999;
            // Unlike the task above, this one has to reach four at once: a mirror of two needs at
            // least 2 disks. RAID 5 takes exactly one, and only while it has no spare.
            minDisks = 4 - devices;
        } else if (level == RAID_LEVEL_5 && pRaid->spareDisks == 0) {
            allowed = true;
            maxDisks = 1;
            minDisks = 1;
        }
        break;
    case SPACE_TASK_PARITY_NO_DISK:
        allowed = (level == RAID_LEVEL_5 || level == RAID_LEVEL_6) && normal;
        break;
    default:
        VEMO_LOG("Bad parameters: task: %d", task);
        return 0;
    }
    if (pLimit) {
        pLimit->maxDisks = maxDisks;
        pLimit->minDisks = minDisks;
        // A new disk has to offer at least the space the array uses on each present member.
        pLimit->ullMinDiskSize = pRaid->ullMemberSize;
    }
    return allowed ? 1 : 0;
}
