// space_filter_match: whether a space holds every field a filter gives.
#include <string.h>

#include "private/vemo_log.h"
#include "vemo_disk.h"
#include "vemo_lvm.h"
#include "vemo_raid_array.h"
#include "vemo_space.h"

namespace {

// Tests one space against a filter whose set fields must all hold; the first that does not gives
// 0, and a filter with nothing set matches every space. A string field counts as set when it is
// neither null nor empty, pTypeMask and pState when the pointer is not null. RAID paths and disks
// may be looked up along the space's array chain, while the other fields are compared with the
// record or its VG.
bool Given(const char *field) { return field && *field; }

bool HasRaidPath(const SPACE_INFO *space, const char *path)
{
    for (const RAID_LIST *node = space->pRaidList; node; node = node->next)
        if (node->pInfo && strcmp(node->pInfo->szPath, path) == 0) return true;
    return false;
}

bool HasMemberDisk(const SPACE_INFO *space, const char *disk)
{
    for (const RAID_LIST *node = space->pRaidList; node; node = node->next)
        if (node->pInfo && raid_disk_list_search(node->pInfo->pDisks, disk, nullptr) == 1) return true;
    return false;
}

// The disk of a partition path cut to 64 bytes; empty when it is no path.
void DiskOf(const char *path, char (&disk)[64])
{
    char cut[64];
    // At most 63 bytes are taken, which leaves room for the terminator.
    const size_t len = strnlen(path, sizeof cut - 1);
    memcpy(cut, path, len);
    cut[len] = '\0';
    if (disk_partition_num_remove(cut, disk, sizeof disk) != 0) disk[0] = '\0';
}

bool ReferenceMatches(const SPACE_INFO *space, const char *reference)
{
    switch (space->type) {
    case SPACE_TYPE_VOLUME:
    case SPACE_TYPE_ISCSI_LUN:
    case SPACE_TYPE_SSD_CACHE:
    case SPACE_TYPE_UNUSED:
        return strcmp(space->szReference, reference) == 0;
    // A storage pool never matches once a reference is asked for.
    case SPACE_TYPE_STORAGE_POOL:
        return false;
    default:
        VEMO_LOG("bad space type: %d", space->type);
        return false;
    }
}

bool DiskMatches(const SPACE_INFO *space, const char *disk)
{
    switch (space->deviceType) {
    case SPACE_DEVICE_VHR:
    case SPACE_DEVICE_RAID:
    case SPACE_DEVICE_MD_HIGH:
    case SPACE_DEVICE_MD_MIXED:
    case SPACE_DEVICE_MULTI_RAID:
        return HasMemberDisk(space, disk);
    case SPACE_DEVICE_BASIC: {
        char have[64], want[64];
        DiskOf(space->szPath, have);
        DiskOf(disk, want);
        // DiskOf gives an empty string for a path it cannot cut, so without the first test two
        // such paths would count as the same disk.
        return have[0] && strcmp(have, want) == 0;
    }
    default:
        return true;
    }
}

}  // namespace

extern "C" int space_filter_match(const SPACE_FILTER *pFilter, const SPACE_INFO *pSpace)
{
    if (!pFilter || !pSpace) return 0;
    const SPACE_FILTER &f = *pFilter;
    const SPACE_INFO &s = *pSpace;
    // The type is tested as bits, so one mask can admit several types; a mask of 0 admits none.
    if (f.pTypeMask && !(*f.pTypeMask & s.type)) return 0;
    if (Given(f.szRaidPath) && !HasRaidPath(&s, f.szRaidPath)) return 0;
    if (Given(f.szReference) && !ReferenceMatches(&s, f.szReference)) return 0;
    if (Given(f.szPath) && strcmp(s.szPath, f.szPath) != 0) return 0;
    // A space whose path is its own device never matches by device, even when the names are equal.
    if (Given(f.szDevice) && (strcmp(s.szPath, s.szDevice) == 0 || strcmp(s.szDevice, f.szDevice) != 0)) return 0;
    if (Given(f.szVGUUID) && (!s.pVG || strcmp(s.pVG->szUUID, f.szVGUUID) != 0)) return 0;
    if (Given(f.szDisk) && !DiskMatches(&s, f.szDisk)) return 0;
    if (f.pState && s.state != *f.pState) return 0;
    if (Given(f.szVGPath) && (!s.pVG || strcmp(s.pVG->szPath, f.szVGPath) != 0)) return 0;
    return 1;
}
