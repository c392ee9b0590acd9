// space_raid_action_decide: the RAID actions that repair or grow a VHR space
// with groups of new disks, one group per logical partition number.
#include <string.h>

#include "private/vemo_guarded.h"
#include "vemo_disk.h"
#include "vemo_raid_array.h"
#include "vemo_raid_halves.h"
#include "vemo_space_names.h"
#include "vemo_space_task.h"

namespace {

// Partition `partNum` of a disk (or of the disk of a partition path) onto
// the action's list; false (logged) when the path cannot be made.
bool AddPartition(SPACE_RAID_ACTION *action, const char *disk, int partNum)
{
    // Stripping the partition number first lets members of an array and whole disks go through the
    // same call: /dev/sdb2 with partNum 5 becomes /dev/sdb and then /dev/sdb5.
    char diskPath[128];
    char part[128];
    if (disk_partition_num_remove(disk, diskPath, sizeof diskPath) != 0 ||
        disk_device_partition_path_get(diskPath, partNum, part, sizeof part) != 0) {
        VEMO_LOG("Failed to get partition %d of [%s]", partNum, disk);
        return false;
    }
    return VLIBCSzListPush(&action->pPartitions, part) >= 0;
}

// A new action for the array carrying the group's words, or NULL (logged).
SPACE_RAID_ACTION *NewAction(int code, const RAID_INFO *raid, const SPACE_DISK_GROUP *group)
{
    SPACE_RAID_ACTION *action = space_raid_action_alloc();
    if (!action) {
        VEMO_LOG("Failed to search partition number in space RAID: part number = %d ", group->partNum);
        return nullptr;
    }
    action->action = code;
    action->carried1 = group->carried1;
    action->carried2 = group->carried2;
    // Without an array, level and path stay zero from the allocation, and DecideNewRaid fills them
    // in.
    if (raid) {
        action->level = raid->level;
        const size_t len = strlen(raid->szPath);
        if (len >= sizeof action->szMdPath) {  // never a cut path
            VEMO_LOG("Bad RAID path: [%s]", raid->szPath);
            space_raid_action_free(action);
            return nullptr;
        }
        memcpy(action->szMdPath, raid->szPath, len + 1);
    }
    return action;
}

// Pushes the action, or frees it when it is not complete.
bool Keep(SPACE_RAID_ACTION **list, SPACE_RAID_ACTION *action, bool complete)
{
    // Ownership of the action ends here either way: it is freed or belongs to the list, so callers
    // must not free it again after a false result.
    if (!complete) {
        space_raid_action_free(action);
        return false;
    }
    // The push puts later actions right behind the head, so A, B and C end up as A, C, B. The
    // order of the list is therefore not the order of the decisions.
    space_raid_action_push(list, action);
    return true;
}

// Puts all disks left in the group into one action. If one partition path fails, the whole action
// is dropped and the group keeps its disks.
bool space_raid_action_expand_decide(SPACE_RAID_ACTION **list, const RAID_INFO *raid, SPACE_DISK_GROUP *group)
{
    SPACE_RAID_ACTION *action = NewAction(SPACE_TASK_EXPAND, raid, group);
    if (!action) return false;
    bool ok = true;
    for (int i = 0; ok && i < group->pDisks->nItem; ++i)
        ok = AddPartition(action, VLIBCSzListGet(group->pDisks, i), group->partNum);
    // An emptied group tells DecideGroup that no disk is left to place.
    if (ok) VLIBCSzListReset(group->pDisks);
    return Keep(list, action, ok);
}

// Makes exactly one action for a mirror and uses up at most one disk of the group; the caller
// turns the rest into an expand action. A one-disk mirror with three new disks takes the first for
// the move to RAID 5 and leaves two.
bool space_raid_action_raid1_decide(SPACE_RAID_ACTION **list, const RAID_INFO *raid, SPACE_DISK_GROUP *group)
{
    const int disks = group->pDisks->nItem;
    if (raid->level != RAID_LEVEL_1 || disks <= 0) {
        VEMO_LOG("Bad parameters: level:%d, number of disk: %d", raid->level, disks);
        return false;
    }
    // Where the partition comes from: a group disk, which then leaves the
    // group, or the disk of the array's second member.
    const char *disk = nullptr;
    bool takeFromGroup = true;
    int code;
    // One new disk turns a single-disk array into a real mirror. With two or more the mirror is
    // skipped as a goal and the array goes on to RAID 5.
    if (raid->raidDisks == 1) {
        code = disks == 1 ? SPACE_TASK_BASIC_TO_RAID1 : SPACE_TASK_RAID1_TO_RAID5;
    } else if (raid->raidDisks == 2) {
        // A full mirror already has both halves the RAID 5 starts from, so its own second member
        // is named and the group keeps its disks for the expand action. One new disk thus leads to
        // a RAID 5 of three.
        code = SPACE_TASK_RAID1_TO_RAID5;
        // The second half that holds the data (the runner re-creates the
        // mirror from the first one and this one), never a spare.
        const RAID_DISK *second = vemo::raid::InSyncMember(raid->pDisks, 1);
        // The index counts from zero among the members in sync. If there is no second one, only a
        // degraded mirror may go on, and a group disk takes the missing half's place.
        if (second) {
            disk = second->szPath;
            takeFromGroup = false;
        } else if (raid->status != RAID_STATUS_DEGRADED) {
            VEMO_LOG("illegal designed disk count: %d , only 1 disk has been seen", 2);
            return false;
        }
    } else {
        VEMO_LOG("illegal designed disk count: %d ", raid->raidDisks);
        return false;
    }
    if (takeFromGroup) disk = VLIBCSzListGet(group->pDisks, 0);
    SPACE_RAID_ACTION *action = NewAction(code, raid, group);
    if (!action) return false;
    if (!Keep(list, action, AddPartition(action, disk, group->partNum))) return false;
    // The disk leaves the group only after its partition is safely on the list, so a failure does
    // not lose it.
    if (takeFromGroup) VLIBCSzListRemove(group->pDisks, 0);
    return true;
}

// The first md path that neither the box nor an earlier action of the list
// uses: arrays of one decision are made one after the other.
bool UnusedMdPath(SPACE_RAID_ACTION *list, char *buf, size_t cb)
{
    // One candidate more than the planned arrays is requested. With two creates on the list, three
    // distinct paths are asked for, and at most two of them can be taken.
    int planned = 0;
    for (const SPACE_RAID_ACTION *a = list; a; a = a->next)
        if (a->action == SPACE_RAID_ACTION_CREATE) ++planned;
    SzList *paths = VLIBCSzListAlloc(128);
    if (!paths) {
        VEMO_LOG("Failed to allocate list, errno=%X", VLIBCErrorStateCode());
        return false;
    }
    bool found = false;
    if (space_path_unused_get(SPACE_PATH_MD, planned + 1, &paths) == 0) {
        for (int i = 0; !found && i < paths->nItem; ++i) {
            const char *path = VLIBCSzListGet(paths, i);
            bool taken = false;
            for (const SPACE_RAID_ACTION *a = list; a && !taken; a = a->next)
                taken = a->action == SPACE_RAID_ACTION_CREATE && strcmp(a->szMdPath, path) == 0;
            // A path too long for the buffer is passed over, not shortened, since a cut path could
            // name another array.
            if (!taken && strlen(path) < cb) {
                memcpy(buf, path, strlen(path) + 1);
                found = true;
            }
        }
    }
    VLIBCSzListFree(paths);
    if (!found) VEMO_LOG("Failed to get unused RAID Path");
    return found;
}

// True covers two outcomes: an action was added, or the group is too small and the list is
// unchanged. Redundancy 1 needs two disks and redundancy 2 needs four, so three disks with
// redundancy 2 succeed without an action.
bool DecideNewRaid(SPACE_RAID_ACTION **list, const SPACE_INFO *space, SPACE_DISK_GROUP *group)
{
    int minDisks;
    if (space->redundancy == 1) minDisks = 2;
    else if (space->redundancy == 2) minDisks = 4;
    else {
        VEMO_LOG("redundant disk count (%d) should be 1 or 2", space->redundancy);
        VEMO_LOG("Failed to get minimal disk for VHR");
        return false;
    }
    const int disks = group->pDisks->nItem;
    if (disks < minDisks) return true;  // not enough for an array yet
    SPACE_RAID_ACTION *action = NewAction(SPACE_RAID_ACTION_CREATE, nullptr, group);
    if (!action) return false;
    // The action is not on the list yet, so its own empty path takes no part in the comparison.
    // The path keeps planned arrays apart; the runner picks a fresh one when it creates the array.
    bool ok = UnusedMdPath(*list, action->szMdPath, sizeof action->szMdPath);
    for (int i = 0; ok && i < disks; ++i) ok = AddPartition(action, VLIBCSzListGet(group->pDisks, i), group->partNum);
    // Redundancy 1 gives a mirror for two disks and RAID 5 from three on; redundancy 2 gives RAID
    // 6.
    if (space->redundancy == 2) action->level = RAID_LEVEL_6;
    else action->level = disks < 3 ? RAID_LEVEL_1 : RAID_LEVEL_5;
    return Keep(list, action, ok);
}

// The actions of one group onto the list; false (logged) on failure.
bool DecideGroup(SPACE_RAID_ACTION **list, const SPACE_INFO *space, SPACE_DISK_GROUP *group)
{
    if (!group->pDisks) {
        VEMO_LOG("Bad parameters");
        return false;
    }
    const int partNum = group->partNum;
    // The partition number ties a group to its array: the search looks for the array of the space
    // built on that partition number. No match means the disks need a new array.
    RAID_SEARCH search{};
    search.pPartition = &partNum;
    RAID_INFO *raid = nullptr;
    const int found = raid_list_search(space->pRaidList, &search, &raid);
    if (found < 0) {
        VEMO_LOG("Failed to search partition number in space RAID: part number = %d ", partNum);
        return false;
    }
    if (found == 0 || !raid) return DecideNewRaid(list, space, group);
    if (raid->status == RAID_STATUS_CRASHED) {
        VEMO_LOG("RAID should not be crashed");
        return false;
    }
    // A degraded array is mended before it grows. A mirror with several new disks skips the plain
    // repair, because the move to RAID 5 rebuilds it anyway: with one good half and three new
    // disks, one disk goes into the move and two into the expand action.
    if (raid->status == RAID_STATUS_DEGRADED) {
        if (raid->level == RAID_LEVEL_1 && group->pDisks->nItem > 1) {
            if (!space_raid_action_raid1_decide(list, raid, group)) return false;
            if (group->pDisks->nItem > 0 && !space_raid_action_expand_decide(list, raid, group)) return false;
        } else {
            SPACE_RAID_ACTION *action = NewAction(SPACE_TASK_REPAIR, raid, group);
            if (!action || !Keep(list, action, AddPartition(action, VLIBCSzListGet(group->pDisks, 0), partNum)))
                return false;
            VLIBCSzListRemove(group->pDisks, 0);
        }
        // Disks left over here belong to an array that has just had its repair planned, and the
        // switch below plans its growth. A degraded mirror never gets past this point, as its
        // group is used up by now.
        if (group->pDisks->nItem == 0) return true;
    }
    switch (raid->level) {
    case RAID_LEVEL_5:
    case RAID_LEVEL_6:
        return space_raid_action_expand_decide(list, raid, group);
    case RAID_LEVEL_1:
        // The move to RAID 5 and the growth are two actions on the same array, and the runner must
        // carry them out in that order.
        if (!space_raid_action_raid1_decide(list, raid, group)) return false;
        return group->pDisks->nItem == 0 || space_raid_action_expand_decide(list, raid, group);
    default:
        VEMO_LOG("VHR RAID should not contains RAID other than RAID 1/5/6");
        return false;
    }
}

}  // namespace

// Disks are taken out of the groups as they are placed, so the groups cannot be used for a second
// decision. Repair and expand are decided alike, from the state of each array. On success the
// caller owns the list.
extern "C" int space_raid_action_decide(int task, SPACE_INFO *pSpace, SPACE_DISK_GROUP *pGroups,
                                        SPACE_RAID_ACTION **ppOut)
try {
    if (!pSpace || !pGroups || !ppOut) {
        VEMO_LOG("Bad parameters");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    switch (pSpace->deviceType) {
    case SPACE_DEVICE_VHR:
        break;
    case SPACE_DEVICE_RAID:
    case SPACE_DEVICE_MULTI_RAID:
        VEMO_LOG("Not support customize and Multiple RAID yet");
        return -1;
    case SPACE_DEVICE_BASIC:
        VEMO_LOG("Single Disk Space can not decide RAID action");
        return -1;
    case SPACE_DEVICE_MD_HIGH:
    case SPACE_DEVICE_MD_MIXED:
        VEMO_LOG("Not support old EBox RAID yet");
        return -1;
    default:
        // Other device types need no RAID action. The output is not written here, so the caller
        // must have set it to null beforehand.
        return 0;
    }
    if (task != SPACE_TASK_REPAIR && task != SPACE_TASK_EXPAND) {
        VEMO_LOG("Not support task for sysdef RAID: %d", task);
        return -1;
    }
    SPACE_RAID_ACTION *list = nullptr;
    for (SPACE_DISK_GROUP *group = pGroups; group; group = group->next) {
        if (!DecideGroup(&list, pSpace, group)) {
            // One failing group discards the actions of the groups before it: the caller gets a
            // full plan or none.
            space_raid_action_free(list);
            return -1;
        }
    }
    *ppOut = list;
    return 0;
}
VEMO_GUARD_END(-1)
