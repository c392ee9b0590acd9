// The clone of a space map record: the arrays and VG read anew, with what
// they tell of the space's size, device type, redundancy, status, progress
// and container type.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "private/vemo_log.h"
#include "vemo_disk.h"
#include "vemo_disk_info.h"
#include "vemo_external.h"
#include "vemo_raid_sysfs.h"
#include "vemo_space_enum.h"
#include "vemo_space_lists.h"

namespace vemo::space {

// Copies a space record, either bare, without arrays and VG, or refreshed, with both rebuilt and
// the dependent fields worked out from them. A refresh reads the arrays, copies the VG with its LV
// sizes read again, then sets size, device type, status and container type. The container type
// depends on the device type, so that order matters. Arrays that cannot be read are dropped,
// whereas a failed VG copy fails the whole clone.
RAID_LIST *space_raid_list_refresh(const RAID_LIST *list, const char *sizeOf, uint64_t *size, bool *measured)
{
    if (measured) *measured = false;
    RAID_LIST *fresh = nullptr;
    for (const RAID_LIST *node = list; node; node = node->next) {
        if (!node->pInfo) continue;
        RAID_INFO *info = nullptr;
        // The device under the space is often the array itself: its size
        // is read on the array's open node.
        const bool measure = sizeOf && size && measured && !*measured && strcmp(node->pInfo->szPath, sizeOf) == 0;
        // ArrayRead runs only for the array whose path is sizeOf, and no more once a size has been
        // measured; the others take the plain read.
        const int got = measure ? raid::ArrayRead(node->pInfo->szPath, &info, size, measured)
                                : raid_info_get(node->pInfo->szPath, &info);
        // An unreadable array is left out, so the new list may be shorter than the old one.
        if (got != 1 || !info) continue;
        // The UUID of the known record replaces whatever the new read gave.
        CopyText(info->szUUID, node->pInfo->szUUID);
        if (RaidListAppend(&fresh, info) != 0) {
            // The failed append left info outside the list, so it is freed on its own. The null
            // returned here looks the same as that of an empty list.
            raid_info_free(info);
            raid_list_free(fresh);
            return nullptr;
        }
    }
    return fresh;
}

// Stricter than the refresh: a node without info, or one failed copy, frees the partial list and
// returns null. An empty list gives null too.
RAID_LIST *space_raid_list_dup(const RAID_LIST *list)
{
    RAID_LIST *copy = nullptr;
    for (const RAID_LIST *node = list; node; node = node->next) {
        RAID_INFO *info = node->pInfo ? raid_info_dup(node->pInfo) : nullptr;
        if (!info || RaidListAppend(&copy, info) != 0) {
            raid_info_free(info);
            raid_list_free(copy);
            return nullptr;
        }
    }
    return copy;
}

// The VG's own sizes are copied as they stand; readSizes only has the LV sizes read again. vg must
// not be null, and a failure part way frees the copy.
LVM_VG_INFO *space_vg_info_dup(const LVM_VG_INFO *vg, bool readSizes)
{
    LVM_VG_INFO *copy = lvm_vg_info_alloc();
    if (!copy) return nullptr;
    CopyText(copy->szName, vg->szName);
    CopyText(copy->szPath, vg->szPath);
    CopyText(copy->szUUID, vg->szUUID);
    copy->designedPVCount = vg->designedPVCount;
    copy->ullTotalSize = vg->ullTotalSize;
    copy->ullFreeSize = vg->ullFreeSize;
    copy->ullExtentSize = vg->ullExtentSize;
    copy->normal = vg->normal;
    for (int i = 0; vg->pPVList && i < vg->pPVList->nItem; ++i) {
        if (VLIBCSzListPush(&copy->pPVList, VLIBCSzListGet(vg->pPVList, i)) < 0) {
            lvm_vg_info_free(copy);
            return nullptr;
        }
    }
    if (vg->pLVList) {
        copy->pLVList = lvm_lv_info_dup(vg->pLVList);
        if (!copy->pLVList) {
            lvm_vg_info_free(copy);
            return nullptr;
        }
    }
    if (readSizes) {
        for (LVM_LV_INFO *lv = copy->pLVList; lv; lv = lv->next) {
            uint64_t size = 0;
            // An LV whose device cannot be measured keeps the size copied from the source.
            if (space_device_size_get(lv->szDevice, &size) == 0) lv->ullSize = size;
        }
    }
    return copy;
}

namespace {

bool HasMemberOnPartition(const RAID_LIST *list, int partNum)
{
    for (const RAID_LIST *node = list; node; node = node->next) {
        if (!node->pInfo) continue;
        for (const RAID_DISK *d = node->pInfo->pDisks; d; d = d->next) {
            DISK_PATH_INFO where{};
            if (disk_path_parse(d->szPath, &where) == 0 && where.partNum == partNum) return true;
        }
    }
    return false;
}

// A mirror with a single member counts here as well, since raidDisks is tested whatever the level.
bool NoRedundancy(const RAID_INFO *r)
{
    return r->level == RAID_LEVEL_0 || r->level == RAID_LEVEL_LINEAR || r->raidDisks == 1;
}

void SetDeviceType(SPACE_INFO *s)
{
    // Numbers above 100 are high, the rest low: md120 alone gives MD_HIGH, md120 with md2 gives
    // MD_MIXED, and md100 is still low.
    bool high = false, low = false;
    for (const RAID_LIST *node = s->pRaidList; node; node = node->next) {
        int num = -1;
        if (!node->pInfo || !raid::ScanMdNumber(node->pInfo->szPath, &num)) continue;
        (num > 100 ? high : low) = true;
    }
    const RAID_INFO *first = s->pRaidList ? s->pRaidList->pInfo : nullptr;
    // High array numbers decide before the space's path is looked at.
    if (high) {
        s->deviceType = low ? SPACE_DEVICE_MD_MIXED : SPACE_DEVICE_MD_HIGH;
    } else if (strncmp(s->szPath, "/dev/md", 7) == 0) {
        s->deviceType = SPACE_DEVICE_RAID;
    } else if (strncmp(s->szPath, "/dev/vg", 7) == 0) {
        // Members on partition 5 are tested first, so VHR wins over MULTI_RAID, which needs a VG,
        // more than one array and a member on partition 3.
        if (first && first->pDisks && HasMemberOnPartition(s->pRaidList, 5)) s->deviceType = SPACE_DEVICE_VHR;
        else if (s->pVG && raid_list_count(s->pRaidList) > 1 && HasMemberOnPartition(s->pRaidList, 3))
            s->deviceType = SPACE_DEVICE_MULTI_RAID;
        else s->deviceType = SPACE_DEVICE_RAID;
    } else {
        const DISK_PORT_TYPE port = external_disk_port_check(s->szPath);
        s->deviceType =
            port == DISK_PORT_TYPE_NONE || port == DISK_PORT_TYPE_VEMOBOOT ? SPACE_DEVICE_RAID : SPACE_DEVICE_BASIC;
    }
    // Only VHR has its redundancy worked out, from the first array's level; the other types keep
    // the copied value.
    if (s->deviceType != SPACE_DEVICE_VHR) return;
    const int level = first ? first->level : 0;
    if (level == RAID_LEVEL_1 || level == RAID_LEVEL_5) {
        s->redundancy = 1;
    } else if (level == RAID_LEVEL_6) {
        s->redundancy = 2;
    } else {
        VEMO_LOG("unknown RAID level: %d", level);
        s->redundancy = 1;
    }
}

// Adds up progress over all arrays. One in sync state 1 at 40 of 100 and one in state 2 with a
// total of 200 give 40 of 300. Status bits are added to those copied from the source, none is
// cleared, while state and step are set anew.
void SetStatus(SPACE_INFO *s)
{
    uint64_t done = 0, total = 0;
    for (const RAID_LIST *node = s->pRaidList; node; node = node->next) {
        const RAID_INFO *r = node->pInfo;
        if (!r) continue;
        if (r->status == RAID_STATUS_CRASHED) {
            s->status |= SPACE_STATUS_RAID_CRASHED;
            // A crashed array adds nothing to the progress sums.
            continue;
        }
        if (r->sync.state == 1) {
            done += r->sync.ullDone;
            total += r->sync.ullTotal;
        } else if (r->sync.state == 2) {
            total += r->sync.ullTotal;
        } else if (r->sync.state == 0 && NoRedundancy(r)) {
            // An array without redundancy has no sync to report, so its progress is asked of the
            // disk copy status instead.
            unsigned long long copied = 0, size = 0;
            if (disk_dd_status_get(r->szPath, &copied, &size) == 0) {
                done += copied;
                total += size;
            }
        }
        if (r->status == RAID_STATUS_DEGRADED) s->status |= SPACE_STATUS_RAID_DEGRADED;
    }
    s->ullDone = done;
    s->ullTotal = total;
    if (total != 0) {
        s->state = SPACE_STATE_SYNCING;
        // A total above 0 proves the list is not empty, and the refresh appends no node without
        // info, so both pointers can be followed.
        const RAID_INFO *first = s->pRaidList->pInfo;
        // The first array alone picks the step. This test comes first, so a one-disk RAID 1 gets
        // 14, not 12.
        if (NoRedundancy(first)) s->step = 14;
        else if (first->level == RAID_LEVEL_1) s->step = 12;
        else if (first->level == RAID_LEVEL_5 || first->level == RAID_LEVEL_6 || first->level == RAID_LEVEL_10)
            s->step = 13;
        else s->step = -1;
    } else {
        s->state = SPACE_STATE_READY;
        s->step = -1;
    }
    if (s->pVG && !s->pVG->normal) s->status |= SPACE_STATUS_VG_ABNORMAL;
}

// BASIC spaces are set to internal at once; the others are judged by all member disks together. A
// failure on the way leaves the copied container type in place.
void SetContainerType(SPACE_INFO *s)
{
    if (s->deviceType == SPACE_DEVICE_BASIC) {
        s->containerType = SPACE_CONTAINER_INTERNAL;
        return;
    }
    SzList *disks = VLIBCSzListAlloc(0);
    if (!disks) {
        VEMO_LOG("Failed to alloc disk list");
        return;
    }
    for (const RAID_LIST *node = s->pRaidList; node; node = node->next) {
        if (!node->pInfo) continue;
        for (const RAID_DISK *d = node->pInfo->pDisks; d; d = d->next) {
            if (VLIBCSzListPush(&disks, d->szPath) < 0) {
                VEMO_LOG("Failed to alloc disk list");
                VLIBCSzListFree(disks);
                return;
            }
        }
    }
    SPACE_DISK_CONTAINER result{};
    if (space_disk_list_container_type(disks, &result) == 0) s->containerType = result.containerType;
    VLIBCSzListFree(disks);
}

// `measured`: the size of the space's device, read with its array.
void SetSize(SPACE_INFO *s, const uint64_t *measured)
{
    switch (s->type) {
    case SPACE_TYPE_VOLUME:
    case SPACE_TYPE_ISCSI_LUN:
    case SPACE_TYPE_SSD_CACHE:
    case SPACE_TYPE_UNUSED:
        // The VG total comes before a measured size, and the device is opened only when neither is
        // there. If that read fails, the copied size stays.
        if (s->pVG) {
            s->ullSize = s->pVG->ullTotalSize;
        } else if (measured) {
            s->ullSize = *measured;
        } else {
            uint64_t size = 0;
            if (space_device_size_get(s->szPath, &size) == 0) s->ullSize = size;
        }
        break;
    case SPACE_TYPE_STORAGE_POOL:
        s->ullSize = s->pVG ? s->pVG->ullTotalSize : 0;
        break;
    default:
        VEMO_LOG("bad space type: %d", s->type);
        break;
    }
}

}  // namespace

SPACE_INFO *space_info_clone(const SPACE_INFO *src, bool refresh)
{
    SPACE_INFO *s = space_info_alloc();
    if (!s) return nullptr;
    *s = *src;
    // The struct copy shares these pointers with src. They are cleared before anything can fail,
    // or space_info_free on the clone would free the source's VG and arrays.
    s->next = nullptr;
    s->pVG = nullptr;
    s->pRaidList = nullptr;
    if (refresh) {
        uint64_t size = 0;
        bool measured = false;
        // With a VG the size comes from the VG, so no array needs measuring. A null list is not
        // treated as a failure.
        s->pRaidList = src->pVG ? space_raid_list_refresh(src->pRaidList)
                                : space_raid_list_refresh(src->pRaidList, s->szPath, &size, &measured);
        if (src->pVG) {
            s->pVG = space_vg_info_dup(src->pVG, true);
            if (!s->pVG) {
                space_info_free(s);
                return nullptr;
            }
        }
        SetSize(s, measured ? &size : nullptr);
        SetDeviceType(s);
        SetStatus(s);
        SetContainerType(s);
    }
    // The marker is replaced by the space's device path; this and the next line apply without a
    // refresh too.
    if (strcmp(s->szReference, "@storage_pool") == 0) CopyText(s->szReference, s->szDevice);
    s->szSnapOrgDevice[0] = '\0';
    return s;
}

}  // namespace vemo::space
