// space_raid_task_run: carries out the RAID actions of a repair or growth
// of a VHR space in two phases, with rebuild waits, progress reports, the
// map rewritten before the last wait, and bad-sector remapping switched on
// for new arrays while the task runs.
#include <stdio.h>

#include <initializer_list>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_raid_array.h"
#include "vemo_raid_halves.h"
#include "vemo_space.h"
#include "vemo_space_names.h"
#include "vemo_space_raid_task.h"
#include "vemo_space_task.h"

namespace {

// The lists the runner owns, freed however it ends; the arrays remapped
// for the task get remapping switched off again.
struct RunLists {
    // Filled by space_raid_action_decide and walked once per phase.
    SPACE_RAID_ACTION *pActions = nullptr;
    // Paths of the arrays worked on, passed to the progress callback and cleared between the
    // phases.
    SzList *pDone = nullptr;
    // Only arrays whose remapping was really switched on are listed here.
    SzList *pRemapped = nullptr;
    ~RunLists()
    {
        // This runs before the lists are freed because the paths are read from one of them. The
        // list is still null when the run ends before it was allocated.
        for (int i = 0; pRemapped && i < pRemapped->nItem; ++i) {
            const char *md = VLIBCSzListGet(pRemapped, i);
            VEMO_LOG("close bad sector of RAID: %s", md);
            raid_bad_sector_remap(md, 0);
        }
        VLIBCSzListFree(pDone);
        VLIBCSzListFree(pRemapped);
        space_raid_action_free(pActions);
    }
};

bool HasPartitions(const SPACE_RAID_ACTION &action) { return action.pPartitions && action.pPartitions->nItem > 0; }

// Reads the action's array; false logged.
bool ArrayKnown(const SPACE_RAID_ACTION &action)
{
    RAID_INFO *pInfo = nullptr;
    const bool ok = raid_info_get(action.szMdPath, &pInfo) == 1 && pInfo;
    raid_info_free(pInfo);
    if (!ok) VEMO_LOG("Failed to get RAID info of '%s'", action.szMdPath);
    return ok;
}

// Adds the action's partitions to its array and grows its device count.
bool AddAndGrow(SPACE_TASK_CTX *pCtx, SPACE_RAID_ACTION &action)
{
    // The partitions must be in the array before the device count is raised, since md grows onto
    // spare members it already has.
    if (!HasPartitions(action)) {
        VEMO_LOG("bad parameters");
        return false;
    }
    if (!ArrayKnown(action)) return false;
    if (space_raid_add_disk(pCtx, &action, action.pPartitions) != 0) {
        VEMO_LOG("Failed to add disk into RAID: %s", action.szMdPath);
        return false;
    }
    // The number passed is that of the added partitions, not the new total: two partitions for an
    // array of three pass 2.
    if (raid_dev_count_change(action.szMdPath, action.pPartitions->nItem) != 0) {
        VEMO_LOG("Failed to change disk count (%d) of RAID [%s]", action.pPartitions->nItem, action.szMdPath);
        return false;
    }
    return true;
}

// Uses only the first partition of the action, because the conversion starts from a two-device
// mirror. Further disks of the group come in through a separate expand action in the second phase.
bool MigrateToRaid5(SPACE_TASK_CTX *pCtx, SPACE_RAID_ACTION &action)
{
    if (!HasPartitions(action)) {
        VEMO_LOG("bad parameters");
        return false;
    }
    RAID_INFO *pInfo = nullptr;
    if (raid_info_get(action.szMdPath, &pInfo) != 1 || !pInfo) {
        raid_info_free(pInfo);
        VEMO_LOG("Failed to get RAID info of '%s'", action.szMdPath);
        return false;
    }
    // The mirror is re-created from its first half that holds the data: a
    // spare listed first would become a clean half of garbage.
    RAID_DISK *pFirst = vemo::raid::InSyncMember(pInfo->pDisks, 0);
    if (!pFirst) {
        raid_info_free(pInfo);
        VEMO_LOG("No member of '%s' is in sync", action.szMdPath);
        return false;
    }
    // The fields are set by position: space, array, surviving member, new partition, callback. The
    // member belongs to pInfo, so pInfo may be freed only after the migration has returned.
    SPACE_MIGRATE_REQ req{pCtx->pSpace, pInfo, pFirst, VLIBCSzListGet(action.pPartitions, 0), pCtx->progress};
    const bool ok = space_migrate_raid1_to_5(&req) == 0;
    raid_info_free(pInfo);
    if (!ok) VEMO_LOG("Failed to migrate '%s' from RAID 1 to RAID 5", action.szMdPath);
    return ok;
}

// The least number of partitions of a new array; -1 logged.
int MinimalPartitions(int redundancy)
{
    // These minimums must match those in DecideNewRaid, or a planned array would be refused here.
    if (redundancy == 1) return 2;
    if (redundancy == 2) return 4;
    VEMO_LOG("redundant disk count (%d) should be 1 or 2", redundancy);
    VEMO_LOG("Get no minimal disk for VHR");
    return -1;
}

// Grows the space by a new array on a fresh md path, which replaces the
// action's path (the waits and the remap switch follow the array made).
bool CreateArray(SPACE_TASK_CTX *pCtx, SPACE_RAID_ACTION &action)
{
    SPACE_INFO *pSpace = pCtx->pSpace;
    if (!pSpace || !HasPartitions(action)) {
        VEMO_LOG("bad parameters");
        return false;
    }
    const int minimal = MinimalPartitions(pSpace->redundancy);
    if (minimal < 0) return false;
    if (action.pPartitions->nItem < minimal) {
        VEMO_LOG("Partition counts should >= %d", minimal);
        return false;
    }
    SzList *pPaths = VLIBCSzListAlloc(64);
    if (!pPaths) {
        VEMO_LOG("Failed to allocate list, errno=%X", VLIBCErrorStateCode());
        return false;
    }
    // The path is looked up again at this moment because arrays made earlier in the task may have
    // used up the one chosen at decision time.
    if (space_path_unused_get(SPACE_PATH_MD, 1, &pPaths) != 0 || pPaths->nItem < 1) {
        VEMO_LOG("Failed to get unused RAID path for creating RAID-0");
        VLIBCSzListFree(pPaths);
        return false;
    }
    snprintf(action.szMdPath, sizeof action.szMdPath, "%s", VLIBCSzListGet(pPaths, 0));
    VLIBCSzListFree(pPaths);
    if (space_expand_by_create_raid(pSpace, action.szMdPath, action.level, action.pPartitions) != 0) {
        VEMO_LOG("Failed to create RAID 5 to expand");
        return false;
    }
    return true;
}

// The list stays with the runner, which clears and refills it later, so the callback may use it
// only during the call.
void Report(SPACE_TASK_CTX *pCtx, int step, SzList *pList)
{
    if (!pCtx->progress) return;
    SPACE_TASK_PROGRESS progress{};
    progress.step = step;
    progress.pList = pList;
    pCtx->progress(&progress);
}

bool Push(SzList **ppList, const char *szText)
{
    if (VLIBCSzListPush(ppList, szText) >= 0) return true;
    VEMO_LOG("Failed to alloc RAID path list");
    return false;
}

// Every action of the codes: its rebuild awaited; false at the first that
// does not end well.
bool WaitFor(const SPACE_RAID_ACTION *pActions, std::initializer_list<int> codes, int waitMode)
{
    // The arrays are awaited one after the other, and actions with other codes are skipped. If no
    // action matches, the result is true.
    for (const SPACE_RAID_ACTION *a = pActions; a; a = a->next) {
        bool wanted = false;
        for (int c : codes) wanted = wanted || a->action == c;
        if (!wanted) continue;
        if (raid_rebuild_wait(a->szMdPath, waitMode) != 0) {
            VEMO_LOG("RAID '%s' rebuilding err. Stop waiting", a->szMdPath);
            return false;
        }
    }
    return true;
}

// The first phase repairs arrays and converts mirrors, the second creates and expands. The split
// is needed because a mirror's conversion and its growth may both be on the list, whose order does
// not guarantee that the conversion comes first.
int Run(SPACE_TASK_CTX *pCtx, SPACE_DISK_GROUP *pGroups, RunLists &lists)
{
    SPACE_INFO *pSpace = pCtx->pSpace;
    // With redundancy 1 only a normal array is accepted at the end of a wait; with redundancy 2 a
    // degraded one is accepted too.
    int waitMode = -1;
    if (pSpace->redundancy == 1) waitMode = RAID_STATUS_NORMAL;
    else if (pSpace->redundancy == 2) waitMode = RAID_STATUS_NORMAL | RAID_STATUS_DEGRADED;
    else VEMO_LOG("redundant disk count (%d) should be 1 or 2", pSpace->redundancy);

    // The task passed is expand even for a repair, as the decision finds degraded arrays by their
    // status.
    if (space_raid_action_decide(SPACE_TASK_EXPAND, pSpace, pGroups, &lists.pActions) != 0) {
        VEMO_LOG("Failed to decide partition");
        return -1;
    }
    lists.pDone = VLIBCSzListAlloc(64);
    lists.pRemapped = VLIBCSzListAlloc(64);
    if (!lists.pDone || !lists.pRemapped) {
        VEMO_LOG("Failed to alloc RAID path list");
        return -1;
    }

    for (SPACE_RAID_ACTION *a = lists.pActions; a; a = a->next) {
        switch (a->action) {
        case SPACE_TASK_BASIC_TO_RAID1:
            if (!AddAndGrow(pCtx, *a)) {
                VEMO_LOG("Failed to migrate Basic to RAID 1: [%s]", a->szMdPath);
                return -1;
            }
            break;
        case SPACE_TASK_RAID1_TO_RAID5:
            if (!MigrateToRaid5(pCtx, *a)) {
                VEMO_LOG("Failed to migrate RAID 1 to RAID 5: [%s] with disk [%s]", a->szMdPath,
                         HasPartitions(*a) ? VLIBCSzListGet(a->pPartitions, 0) : "");
                return -1;
            }
            // A conversion clears the paths gathered so far, so the report after this loop names
            // this array and those that follow it.
            VLIBCSzListReset(lists.pDone);
            break;
        // The device count stays as it is, because the new partition fills the place of a missing
        // member.
        case SPACE_TASK_REPAIR:
            if (space_raid_add_disk(pCtx, a, a->pPartitions) != 0) {
                VEMO_LOG("Failed to add disk into RAID: %s", a->szMdPath);
                return -1;
            }
            break;
        default:
            // Create and expand actions also come through here and are logged; they are left to
            // the second loop.
            VEMO_LOG("unknown task: %d", a->action);
            continue;
        }
        if (!Push(&lists.pDone, a->szMdPath)) return -1;
    }
    Report(pCtx, 4, lists.pDone);
    // The second phase may grow an array that was just converted or repaired, so its rebuild has
    // to end first. A bad end stops the task before anything is created or expanded.
    if (!WaitFor(lists.pActions, {SPACE_TASK_RAID1_TO_RAID5, SPACE_TASK_REPAIR, SPACE_TASK_BASIC_TO_RAID1}, waitMode))
        return -1;

    VLIBCSzListReset(lists.pDone);
    for (SPACE_RAID_ACTION *a = lists.pActions; a; a = a->next) {
        if (a->action == SPACE_RAID_ACTION_CREATE) {
            if (!CreateArray(pCtx, *a)) {
                VEMO_LOG("Failed to create RAID 5 to expand");
                return -1;
            }
            VEMO_LOG("open bad sector of RAID: %s", a->szMdPath);
            // Remapping is optional: if it cannot be switched on, the task goes on without it. If
            // it is on but cannot be recorded, it is switched off right here, because the
            // destructor would not know of the array.
            if (raid_bad_sector_remap(a->szMdPath, 1) == 0 && !Push(&lists.pRemapped, a->szMdPath)) {
                raid_bad_sector_remap(a->szMdPath, 0);
                return -1;
            }
        } else if (a->action == SPACE_TASK_EXPAND) {
            if (!AddAndGrow(pCtx, *a)) {
                VEMO_LOG("Failed to expand RAID [%s] by add disks", a->szMdPath);
                return -1;
            }
        } else {
            continue;
        }
        if (!Push(&lists.pDone, a->szMdPath)) return -1;
    }
    Report(pCtx, 5, lists.pDone);

    // A failure here returns -1 although the arrays have already been created or grown; nothing is
    // taken back.
    if (space_map_file_dump() < 0) {
        VEMO_LOG("Failed to dump map file for space: '%s' ", pSpace->szPath);
        return -1;
    }
    VEMO_LOG("[Info] Success Dump map file");
    // The result is not used: the space has its new room and the map is written, so a rebuild that
    // ends badly is logged but does not fail the task. Waiting still matters, as remapping stays
    // on until it is over.
    WaitFor(lists.pActions, {SPACE_TASK_EXPAND, SPACE_RAID_ACTION_CREATE}, waitMode);
    return 0;
}

}  // namespace

extern "C" int space_raid_task_run(SPACE_TASK_CTX *pCtx, SPACE_DISK_GROUP *pGroups)
try {
    if (!pCtx || !pCtx->pSpace || !pGroups) {
        VEMO_LOG("bad parameters");
        return -1;
    }
    // The lists live outside Run so that each of its returns passes through their destructor,
    // which ends the remapping and frees the actions.
    RunLists lists;
    return Run(pCtx, pGroups, lists);
}
VEMO_GUARD_END(-1)
