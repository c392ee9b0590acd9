// space_minimal_disk_size_get: the smallest disk that can serve a space.
#include <stdio.h>
#include <string.h>
#include <syslog.h>

#include <string>

#include "private/vemo_guarded.h"
#include "vemo_disk.h"
#include "vemo_partition.h"
#include "vemo_raid_sysfs.h"
#include "vemo_space_task.h"

namespace {

const uint64_t kMdReserve = 65536;

// The disk of a member partition, "" when the path does not read.
std::string DiskOf(const char *member)
{
    char disk[128];
    return disk_partition_num_remove(member, disk, sizeof disk) == 0 ? disk : "";
}

bool Degraded(const RAID_INFO *r) { return r->status == RAID_STATUS_DEGRADED; }

// The disk that a degraded VHR space lacks: a faulty member, or a disk of
// the space that is no present member of a degraded array yet carries its
// superblock. "" when none is found.
std::string MissingDisk(const SPACE_INFO *space)
{
    SzList *disks = VLIBCSzListAlloc(1024);
    if (!disks) {
        VEMO_LOG("Failed to alloc space disks, errno=0x%X", VLIBCErrorStateCode());
        return "";
    }
    std::string missing;
    if (space_disk_enum(space, &disks) < 0) {
        VEMO_LOG("Failed to enum disk of space [%s]", space->szPath);
        VLIBCSzListFree(disks);
        return "";
    }
    bool endAfterNext = false;
    for (RAID_LIST *node = space->pRaidList; node; node = node->next) {
        RAID_INFO *r = node->pInfo;
        if (!r || !Degraded(r)) continue;
        for (const RAID_DISK *m = r->pDisks; m; m = m->next) {
            const std::string disk = DiskOf(m->szPath);
            if (m->state & RAID_DISK_FAULTY) {
                VLIBCSzListFree(disks);
                return disk;
            }
            const int at = VLIBCSzListFind(disks, disk.c_str());
            if (at >= 0) VLIBCSzListRemove(disks, at);
        }
        if (endAfterNext) break;
        for (int i = 0; missing.empty() && i < disks->nItem; ++i) {
            const char *candidate = VLIBCSzListGet(disks, i);
            if (raid_is_disk_belong_to(r, 0, candidate) == 1) missing = candidate;
        }
        if (!missing.empty()) endAfterNext = true;
    }
    VLIBCSzListFree(disks);
    return missing;
}

// Whether the missing disk belongs to the array: a member on it, or its
// partition carrying the array's superblock.
bool MissingBelongsTo(RAID_INFO *r, const std::string &missing)
{
    for (const RAID_DISK *m = r->pDisks; m; m = m->next)
        if (DiskOf(m->szPath) == missing) return true;
    return raid_is_disk_belong_to(r, 0, missing.c_str()) == 1;
}

// VHR: the end of the data partition of the array that lies highest.
uint64_t VhrMinimalSize(const SPACE_INFO *space)
{
    if (!space->pRaidList) {
        VEMO_LOG("Bad parameters");
        return 0;
    }
    const bool degraded = space->status > 0 && (space->status & SPACE_STATUS_RAID_DEGRADED);
    const std::string missing = degraded ? MissingDisk(space) : "";
    int maxPart = 0;
    std::string disk;
    for (RAID_LIST *node = space->pRaidList; node; node = node->next) {
        RAID_INFO *r = node->pInfo;
        if (!r) continue;
        const char *first = r->pDisks ? r->pDisks->szPath : "";
        DISK_PATH_INFO where{};
        if (disk_path_parse(first, &where) != 0 || where.partNum == 0) {
            VEMO_LOG("Bad disk path [%s]", first);
            continue;
        }
        if (degraded && (missing.empty() ? !Degraded(r) : !MissingBelongsTo(r, missing))) continue;
        if (where.partNum > maxPart) {
            maxPart = where.partNum;
            disk = DiskOf(first);
        }
    }
    if (maxPart == 0 || disk.empty()) {
        VEMO_LOG("Failed to get max partition num of space [%s], maxPartNo=%d", space->szPath, maxPart);
        return 0;
    }
    unsigned long long start = 0;
    const unsigned long long sectors = RCPartitionConfigs(maxPart, disk.c_str(), &start, NULL);
    if (sectors == PARTITION_SECTORS_ALL_ONES) {
        VEMO_LOG("Failed to get partition info of [%s%d]", disk.c_str(), maxPart);
        return 0;
    }
    return (start + sectors) * 512;
}

// Arrays of the space (or only the one asked for): member size, md reserve
// and, below md 100, the system partitions. The smallest; 0 when none.
uint64_t RaidMinimalSize(const SPACE_MIN_SIZE_REQ *req)
{
    uint64_t best = 0;
    bool have = false;
    for (RAID_LIST *node = req->pSpace->pRaidList; node; node = node->next) {
        const RAID_INFO *r = node->pInfo;
        if (!r || r->ullMemberSize == 0) continue;
        if (req->szMdPath && strcmp(req->szMdPath, r->szPath) != 0) continue;
        uint64_t size = r->ullMemberSize + kMdReserve;
        const int md = vemo::raid::MdNumber(r->szPath);
        if (md >= 0 && md <= 99) {
            SPACE_RESERVED_SIZE_REQ reserve{SPACE_RESERVE_SYSTEM, 0, req->pLayout};
            size += space_disk_reserved_size_get(&reserve) * 512;
        }
        if (!have || size < best) best = size;
        have = true;
    }
    return best;
}

}  // namespace

extern "C" int space_minimal_disk_size_get(const SPACE_MIN_SIZE_REQ *pReq, uint64_t *pullSize)
try {
    if (!VEMO_ARG_OK(NULL != pReq && NULL != pReq->pSpace && NULL != pullSize, 0)) return -1;
    *pullSize = 0;
    const SPACE_INFO *space = pReq->pSpace;
    if (space->type == SPACE_TYPE_SSD_CACHE) {
        const RAID_INFO *first = space->pRaidList ? space->pRaidList->pInfo : NULL;
        if (!VEMO_ARG_OK(NULL != first, 0)) return -1;
        *pullSize = first->ullMemberSize + 256 + raid_superblock_reserve_size_get(first);
        return 0;
    }
    switch (space->deviceType) {
    case SPACE_DEVICE_BASIC:
        break;
    case SPACE_DEVICE_RAID:
    case SPACE_DEVICE_MD_HIGH:
    case SPACE_DEVICE_MD_MIXED:
    case SPACE_DEVICE_MULTI_RAID:
        *pullSize = RaidMinimalSize(pReq);
        break;
    case SPACE_DEVICE_VHR:
        *pullSize = VhrMinimalSize(space);
        break;
    default:
        VEMO_LOG_PRI(LOG_DEBUG, "unsupport space type: %d", space->deviceType);
        break;
    }
    return 0;
}
VEMO_GUARD_END(-1)
