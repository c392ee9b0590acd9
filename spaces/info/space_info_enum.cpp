// space_info_enum: the storage spaces of the box that a filter selects,
// joined from the space map, the building files of running builds, the
// live md state and the layer status file.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

#include "private/vemo_dir_fd.h"
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_disk_info.h"
#include "vemo_fs_info.h"
#include "vemo_space_enum.h"
#include "vemo_space_lists.h"
#include "vemo_vspace.h"
#include "vlibc_info.h"
#include "vlibc_string.h"

using vemo::space::CopyText;

namespace {

// Builds the list in three steps: ReadMap clones the map records that pass the filter,
// ReadBuilding turns the running builds into records, and Merge lays their progress over the map
// records and moves builds of still unknown spaces into the result. A last pass filters again and
// fills in the layer fields. Both working lists belong to ListHold guards until the result is
// handed to the caller, so an early return frees them.
const char kMapFile[] = "/tmp/space/space_mapping.xml";

// Frees a space list at the end of a scope unless it was handed on.
struct ListHold {
    // A reference, not a copy: the guard frees whatever the variable holds at the end, and setting
    // the variable to null disarms it.
    SPACE_INFO *&list;
    ~ListHold() { space_info_free(list); }
};

// The seven fields of the status block: status, state, step, build task,
// done, total and pid. A status that is not positive keeps the old one.
void space_status_copy(SPACE_INFO *to, const SPACE_INFO *from)
{
    const int32_t oldStatus = to->status;
    to->status = from->status;
    to->state = from->state;
    to->step = from->step;
    to->buildTask = from->buildTask;
    to->ullDone = from->ullDone;
    to->ullTotal = from->ullTotal;
    to->pid = from->pid;
    // A build with status 0 must not hide what the map knows: a degraded space stays degraded
    // while its step and progress follow the build.
    if (from->status <= 0) to->status = oldStatus;
}

// Whether a building record `b` stands for the space `m`.
bool space_is_same(const SPACE_INFO *b, const SPACE_INFO *m)
{
    // Only the type of `b` picks the key; the type of `m` is not compared. Pools, caches and
    // unused spaces go by path, volumes and LUNs by reference.
    switch (b->type) {
    case SPACE_TYPE_STORAGE_POOL:
    case SPACE_TYPE_SSD_CACHE:
    case SPACE_TYPE_UNUSED:
        return strcmp(b->szPath, m->szPath) == 0;
    case SPACE_TYPE_VOLUME:
    case SPACE_TYPE_ISCSI_LUN:
        return strcmp(b->szReference, m->szReference) == 0;
    default:
        return false;
    }
}

// The LVs of a pool clone as records of their own; those the filter takes
// share one VG copy and one RAID list copy.
void ExpandPool(const SPACE_INFO *pool, const SPACE_FILTER *filter, SPACE_INFO **result)
{
    LVM_VG_INFO *sharedVG = nullptr;
    RAID_LIST *sharedRaids = nullptr;
    for (const LVM_LV_INFO *lv = pool->pVG->pLVList; lv; lv = lv->next) {
        SPACE_INFO *rec = vemo::space::space_info_clone(pool, false);
        if (!rec) {
            VEMO_LOG("Failed to alloc for space '%s'(type: '%d'). errno=%m", lv->szPath, lv->kind);
            // A failed clone costs this one LV; the others are still listed.
            continue;
        }
        // Only the low two bits of the kind become the type, so an LV of kind 0 gets type 0.
        rec->type = lv->kind & 3;
        rec->ullSize = lv->ullSize;
        CopyText(rec->szReference, lv->szReference);
        CopyText(rec->szPath, lv->szPath);
        // The filter sees the pool's VG and arrays; the record keeps shares.
        rec->pVG = pool->pVG;
        rec->pRaidList = pool->pRaidList;
        const bool match = space_filter_match(filter, rec) == 1;
        // The borrowed pointers are taken back before the record can be freed, or freeing it would
        // release the VG and arrays that the pool still uses.
        rec->pVG = nullptr;
        rec->pRaidList = nullptr;
        if (!match) {
            space_info_free(rec);
            continue;
        }
        // The first LV that matches makes the copies and later ones only raise the counts: three
        // matching LVs mean one copy of each and two increments. Without a match nothing is
        // copied.
        if (!sharedVG) {
            sharedVG = vemo::space::space_vg_info_dup(pool->pVG, false);
            sharedRaids = sharedVG ? vemo::space::space_raid_list_dup(pool->pRaidList) : nullptr;
            // Both copies are needed. If either fails, the VG copy is dropped and reset to null,
            // so the next matching LV tries again instead of sharing half a pair.
            if (!sharedRaids) {
                VEMO_LOG("failed to alloc, errno=%m");
                lvm_vg_info_free(sharedVG);
                sharedVG = nullptr;
                space_info_free(rec);
                continue;
            }
        } else {
            // The two counts rise together because each record gives up one share of both when it
            // is freed.
            ++sharedVG->refCount;
            ++sharedRaids->holders;
        }
        rec->pVG = sharedVG;
        rec->pRaidList = sharedRaids;
        space_info_push(result, rec);
    }
}

// Fails only when the map cannot be parsed. A record that cannot be cloned is left out and the
// rest goes on. The result gets clones, so the parsed map can be freed on return.
int ReadMap(const SPACE_FILTER *filter, SPACE_INFO **result)
{
    SPACE_INFO *map = nullptr;
    ListHold holdMap{map};
    if (space_map_file_parse(kMapFile, &map) < 0) {
        VEMO_LOG("failed to parse spaces of %s", kMapFile);
        return -1;
    }
    for (const SPACE_INFO *r = map; r; r = r->next) {
        switch (r->type) {
        case SPACE_TYPE_VOLUME:
        case SPACE_TYPE_ISCSI_LUN:
        case SPACE_TYPE_SSD_CACHE:
        case SPACE_TYPE_UNUSED: {
            SPACE_INFO *c = vemo::space::space_info_clone(r, true);
            if (!c) continue;
            if (space_filter_match(filter, c)) space_info_push(result, c);
            else space_info_free(c);
            break;
        }
        case SPACE_TYPE_STORAGE_POOL: {
            SPACE_INFO *pool = vemo::space::space_info_clone(r, true);
            if (!pool) continue;
            // ExpandPool reads pVG without a check, so a pool lacking its VG or its arrays is
            // dropped here.
            if (!pool->pVG || !pool->pRaidList) {
                space_info_free(pool);
                continue;
            }
            // The LVs come first, while the pool is still held here, as the filter may free it on
            // the next line. They are matched on their own: a filter for volumes gets the volumes
            // of a pool that it rejects itself.
            ExpandPool(pool, filter, result);
            if (space_filter_match(filter, pool)) space_info_push(result, pool);
            else space_info_free(pool);
            break;
        }
        default:
            VEMO_LOG("bad space type: %s(%d) ", r->szPath, r->type);
            break;
        }
    }
    return 0;
}

const char *First(const SzList *list) { return list && list->nItem > 0 ? VLIBCSzListGet(list, 0) : nullptr; }

// Fills done and total by the kind of build task. Without a building device, or when the probe
// fails, both keep the values the record came with.
void BuildProgress(const SPACE_BUILD_FILE_OBJECT *o, SPACE_INFO *rec)
{
    const char *first = First(o->pBuildingDevices);
    if (!first) return;
    switch (o->buildTask) {
    case 2: {
        // For this task the first entry can hold several device names separated by spaces, and
        // their progress is added up: 10 of 100 and 30 of 100 give 40 of 200. Devices without a
        // status are left out of both sums.
        SzList *devices = VLIBCSzListAlloc(0);
        if (!devices) return;
        VLIBCStrTok(first, " ", &devices);
        for (int i = 0; i < devices->nItem; ++i) {
            unsigned long long done = 0, total = 0;
            if (disk_dd_status_get(VLIBCSzListGet(devices, i), &done, &total) == 0) {
                rec->ullDone += done;
                rec->ullTotal += total;
            }
        }
        VLIBCSzListFree(devices);
        break;
    }
    case 3:
    case 4:
    case 5: {
        uint64_t done = 0, total = 0;
        // Takes the whole device list, not just the first entry as the file system tasks do.
        if (raid_rebuild_progress_caculate(o->pBuildingDevices, &done, &total) != 0) {
            VEMO_LOG("Failed to get RAID building status");
        } else {
            rec->ullDone = done;
            rec->ullTotal = total;
        }
        break;
    }
    case 6: {
        uint64_t done = 0, total = 0;
        if (fs_mkfs_status_get(first, &done, &total) == 0) {
            rec->ullDone = done;
            rec->ullTotal = total;
        }
        break;
    }
    case 7: {
        float percent = 0;
        if (fs_expand_progress(first, &percent) == 0) {
            // A percentage is stored as a share of 100 with the fraction cut off: 42.7 becomes 42
            // of 100.
            rec->ullDone = static_cast<uint64_t>(percent);
            rec->ullTotal = 100;
        }
        break;
    }
    default:
        // No probe is made for these tasks: done is set to 1 and total is left alone.
        if (o->buildTask >= 8 && o->buildTask <= 13) rec->ullDone = 1;
        break;
    }
}

// The array a build at step 1 is making, from its disk list; -1 when out
// of memory (logged).
int BuildRaid(const SPACE_BUILD_FILE_OBJECT *o, SPACE_INFO *rec)
{
    RAID_INFO *raid = raid_info_alloc();
    if (!raid) {
        VEMO_LOG("failed to alloc RAID info");
        return -1;
    }
    raid->level = o->raidLevel;
    const int n = o->pDisks ? o->pDisks->nItem : 0;
    for (int i = 0; i < n; ++i) {
        const char *name = VLIBCSzListGet(o->pDisks, i);
        RAID_DISK *d = raid_disk_list_alloc();
        if (!d) {
            VEMO_LOG("failed to alloc, errno=%m");
            raid_info_free(raid);
            return -1;
        }
        // The build file may hold bare names: "sda" becomes "/dev/sda", while a name that already
        // starts with "/dev/" is kept.
        if (strncmp(name, "/dev/", 5) == 0) CopyText(d->szPath, name);
        else snprintf(d->szPath, sizeof d->szPath, "/dev/%.120s", name);
        // The spare is the last disk of the list. Four disks with addSpare give slots 0, 1 and 2
        // in sync and a spare with slot -1, hence raidDisks 3 and spareDisks 1.
        const bool spare = o->addSpare && i == n - 1;
        d->state = spare ? RAID_DISK_SPARE : RAID_DISK_IN_SYNC;
        d->slot = spare ? -1 : i;
        raid_disk_list_push(&raid->pDisks, d);
    }
    raid->raidDisks = o->addSpare && n > 0 ? n - 1 : n;
    // The array is shown as complete while it is being made, so it does not look degraded.
    raid->activeDisks = raid->raidDisks;
    raid->spareDisks = n - raid->raidDisks;
    // The record owns the array only once this succeeds; until then each failing path has to free
    // it here.
    if (vemo::space::RaidListAppend(&rec->pRaidList, raid) != 0) {
        VEMO_LOG("failed to alloc, errno=%m");
        raid_info_free(raid);
        return -1;
    }
    return 0;
}

// Turns the build file into space records without filtering them, which the last pass of
// space_info_enum does. Only an unreadable build file is a failure; a record that cannot be
// completed is skipped.
int ReadBuilding(SPACE_INFO **building)
{
    SPACE_BUILD_FILE_OBJECT *objects = nullptr;
    if (space_build_file_get(&objects) != 0) {
        VEMO_LOG("failed to parse building space file");
        return -1;
    }
    const bool raidGroups = VLIBCConfSupportRaidGroup() == 1;
    for (const SPACE_BUILD_FILE_OBJECT *o = objects; o; o = o->next) {
        SPACE_INFO *rec = space_info_alloc();
        if (!rec) {
            VEMO_LOG("Failed to alloc for space '%s'(type: '%d'). errno=%m", o->szPath, o->spaceType);
            continue;
        }
        rec->state = SPACE_STATE_BUILDING;
        rec->type = o->spaceType;
        rec->deviceType = o->deviceType;
        switch (o->spaceType) {
        case SPACE_TYPE_VOLUME:
        case SPACE_TYPE_ISCSI_LUN:
            CopyText(rec->szReference, o->szPath);
            CopyText(rec->szDevice, o->szPoolPath);
            // With RAID groups the pool path also becomes the record's path. Merge compares that
            // path with the device of the map records, so the progress reaches the spaces on that
            // pool too.
            if (raidGroups) CopyText(rec->szPath, o->szPoolPath);
            break;
        case SPACE_TYPE_STORAGE_POOL:
        case SPACE_TYPE_UNUSED:
            CopyText(rec->szPath, o->szPath);
            CopyText(rec->szDevice, o->szPath);
            break;
        case SPACE_TYPE_SSD_CACHE:
            CopyText(rec->szPath, o->szPath);
            break;
        default:
            break;
        }
        // Other steps leave the status at 0, which space_status_copy takes as "keep the old
        // status".
        rec->status = o->step == 3 || o->step == 15 ? SPACE_STATUS_BUILDING : 0;
        rec->step = o->step;
        rec->buildTask = o->buildTask;
        rec->pid = o->pid;
        BuildProgress(o, rec);
        // At step 1 the array is described from the disk list of the build, and only for these
        // device types.
        if (o->step == 1 && (o->deviceType == SPACE_DEVICE_VHR || o->deviceType == SPACE_DEVICE_RAID ||
                             o->deviceType == SPACE_DEVICE_MULTI_RAID)) {
            if (BuildRaid(o, rec) != 0) {
                space_info_free(rec);
                continue;
            }
        }
        space_info_push(building, rec);
    }
    space_build_file_object_free(objects);
    return 0;
}

// The order of the passes matters, as later copies overwrite earlier ones. The first is broad: a
// build reaches its pool and the spaces whose device is the build's path. The second is exact, so
// a volume with a build of its own ends up with that state and not with its pool's.
void Merge(SPACE_INFO **result, SPACE_INFO **building)
{
    for (const SPACE_INFO *b = *building; b; b = b->next)
        for (SPACE_INFO *m = *result; m; m = m->next)
            if ((m->type == SPACE_TYPE_STORAGE_POOL && space_is_same(b, m)) ||
                (b->szPath[0] && strcmp(b->szPath, m->szDevice) == 0))
                space_status_copy(m, b);
    for (const SPACE_INFO *b = *building; b; b = b->next)
        for (SPACE_INFO *m = *result; m; m = m->next)
            if (m->type != SPACE_TYPE_STORAGE_POOL && space_is_same(b, m)) space_status_copy(m, b);
    // An SSD cache takes over the state of the volume or LUN it serves, found by comparing the
    // cache's reference with the space's uuid. This runs after both copy passes because it reads
    // the step they have set.
    for (const SPACE_INFO *m = *result; m; m = m->next) {
        if ((m->type != SPACE_TYPE_VOLUME && m->type != SPACE_TYPE_ISCSI_LUN) || (m->step != 3 && m->step != 18))
            continue;
        char *uuid = space_uuid_get(m);
        if (!uuid) continue;
        for (SPACE_INFO *c = *result; c; c = c->next) {
            if (c->type == SPACE_TYPE_SSD_CACHE && strcmp(c->szReference, uuid) == 0) {
                space_status_copy(c, m);
                break;
            }
        }
        free(uuid);
    }
    // `link` points at the pointer to the current record, so a record is unlinked without tracking
    // its predecessor; after a move it stays put, as it already leads to the next one.
    SPACE_INFO **link = building;
    while (SPACE_INFO *b = *link) {
        bool known = false;
        // The result grows during this loop, so a second build record of a space just moved over
        // counts as known and is not listed twice.
        for (const SPACE_INFO *m = *result; m && !known; m = m->next) known = space_is_same(b, m);
        // Builds at other steps stay in the building list and are freed with it.
        if (!known && (b->step == 1 || b->step == 2 || b->step == 15 || b->step == 17)) {
            *link = b->next;
            space_info_push(result, b);
        } else {
            link = &b->next;
        }
    }
}

}  // namespace

// Returns the number of spaces, 0 with a null list when nothing matches, or -1 with *ppList still
// null. The caller frees the list with space_info_free.
extern "C" int space_info_enum(const SPACE_FILTER *pFilter, SPACE_INFO **ppList)
try {
    // A list that is not null is refused, because it would be overwritten and lost.
    if (!pFilter || !ppList || *ppList) {
        VEMO_LOG("Bad parameters");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    // A layer device in the filter stands for its base space; the
    // caller's filter is never changed.
    SPACE_FILTER filter = *pFilter;
    // Lives as long as the filter, whose path may point into it.
    char basePath[128];
    if (filter.szPath && *filter.szPath &&
        virtual_space_layer_spacepath_get(filter.szPath, basePath, sizeof basePath) == 0)
        filter.szPath = basePath;

    SPACE_INFO *result = nullptr, *building = nullptr;
    ListHold holdResult{result}, holdBuilding{building};
    if (ReadMap(&filter, &result) != 0) {
        VEMO_LOG("Failed to enum spaces from mapping file");
        return -1;
    }
    if (ReadBuilding(&building) != 0) {
        VEMO_LOG("Failed to enum spaces from building file");
        return -1;
    }
    Merge(&result, &building);

    // Without a layer status file no space has layers: the file is looked
    // for once, not once per space.
    struct stat layerStatus;
    const bool layers = vemo::EntryStat(VSPACE_LAYER_STATUS_FILE, &layerStatus) == 0;
    SPACE_INFO **link = &result;
    int count = 0;
    while (SPACE_INFO *s = *link) {
        // The filter runs a second time because Merge has changed status and step since ReadMap,
        // and because build records have not been tested at all.
        if (!space_filter_match(&filter, s)) {
            *link = s->next;
            // Cut off first, so that freeing this record does not free the rest of the list.
            s->next = nullptr;
            space_info_free(s);
            continue;
        }
        if (!layers) {
            s->szSnapOrgDevice[0] = '\0';
            s->szTopDevice[0] = '\0';
        } else if (virtual_space_info_check(s) != 0) {
            // A failed layer check is only logged; the space is still listed and counted.
            VEMO_LOG_ERRSTATE("failed to check virtual space. ");
        }
        ++count;
        link = &s->next;
    }
    *ppList = result;
    // Disarms the guard, which would otherwise free the list just given to the caller.
    result = nullptr;
    return count;
}
VEMO_GUARD_END(-1)
