// Space records built in memory: arrays with members, RAID lists, VGs.
#ifndef SPACE_FIXTURES_H
#define SPACE_FIXTURES_H

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "vemo_lvm.h"
#include "vemo_raid.h"
#include "vemo_space.h"

namespace space_fixtures {

// Builds one array record on the heap. The number comes from the path, so "/dev/md4" gives mdNum
// 4; a path of another form leaves mdNum as raid_info_alloc() set it. Each member starts in sync,
// so a test that wants a spare or faulty disk changes the state afterwards.
inline RAID_INFO *Raid(const std::string &path, int level, const std::vector<std::string> &members,
                       const std::string &uuid = "")
{
    RAID_INFO *r = raid_info_alloc();
    snprintf(r->szPath, sizeof r->szPath, "%s", path.c_str());
    snprintf(r->szUUID, sizeof r->szUUID, "%s", uuid.c_str());
    sscanf(path.c_str(), "/dev/md%d", &r->mdNum);
    r->level = level;
    for (const std::string &m : members) {
        RAID_DISK *d = raid_disk_list_alloc();
        snprintf(d->szPath, sizeof d->szPath, "%s", m.c_str());
        d->state = RAID_DISK_IN_SYNC;
        raid_disk_list_push(&r->pDisks, d);
    }
    return r;
}

// Chains the records in the order given, through a pointer to the last next field. The nodes hold
// the caller's pointers, not copies.
inline RAID_LIST *RaidList(const std::vector<RAID_INFO *> &raids)
{
    RAID_LIST *list = nullptr;
    RAID_LIST **tail = &list;
    for (RAID_INFO *r : raids) {
        *tail = static_cast<RAID_LIST *>(calloc(1, sizeof(RAID_LIST)));
        (*tail)->pInfo = r;
        tail = &(*tail)->next;
    }
    // The holder count is set on the head alone; an empty vector gives a null list and has no head
    // to mark.
    if (list) list->holders = 1;
    return list;
}

inline LVM_VG_INFO *Vg(const std::string &path, const std::string &uuid)
{
    LVM_VG_INFO *vg = lvm_vg_info_alloc();
    snprintf(vg->szPath, sizeof vg->szPath, "%s", path.c_str());
    // Skips the five characters of "/dev/", so "/dev/vg1" is named "vg1"; a path of five
    // characters or fewer gives an empty name.
    snprintf(vg->szName, sizeof vg->szName, "%s", path.size() > 5 ? path.c_str() + 5 : "");
    snprintf(vg->szUUID, sizeof vg->szUUID, "%s", uuid.c_str());
    vg->normal = 1;
    return vg;
}

inline SPACE_INFO *Space(int type, int deviceType, const std::string &path, const std::string &reference,
                         const std::string &device = "")
{
    SPACE_INFO *s = space_info_alloc();
    s->type = type;
    s->deviceType = deviceType;
    snprintf(s->szPath, sizeof s->szPath, "%s", path.c_str());
    snprintf(s->szReference, sizeof s->szReference, "%s", reference.c_str());
    // Without a device of its own the space sits directly on its path.
    snprintf(s->szDevice, sizeof s->szDevice, "%s", (device.empty() ? path : device).c_str());
    s->state = SPACE_STATE_READY;
    return s;
}

inline std::vector<std::string> Items(const SzList *list)
{
    std::vector<std::string> out;
    // A null list gives an empty vector, so callers can compare without a check of their own.
    for (int i = 0; list && i < list->nItem; ++i) out.emplace_back(VLIBCSzListGet(list, i));
    return out;
}

}  // namespace space_fixtures

#endif
