// space_block_init: fills a space super block for a new or changed space.
#include <stdio.h>
#include <string.h>

#include <string>
#include <string_view>

#include "private/vemo_guarded.h"
#include "private/vemo_number.h"
#include "vemo_disk.h"
#include "vemo_lvm.h"
#include "vemo_space_block.h"
#include "vemo_space_names.h"
#include "vemo_space_task.h"
#include "vlibc_error.h"

namespace {

// A text into a fixed field; false (0x0100) when it does not fit, so that a
// path is never recorded cut.
template <size_t N>
bool CopyField(char (&dst)[N], const char *src)
{
    const size_t len = strlen(src);
    // The terminating zero needs a place as well, so a field of 16 bytes takes at most 15
    // characters.
    if (len >= N) {
        VEMO_SET_ERR(VLIBERR_BUFFER_TOO_SMALL);
        return false;
    }
    memcpy(dst, src, len + 1);
    return true;
}

// Gives the block a UUID list if it has none; an existing list is kept with its entries. False
// means the allocation failed.
bool EnsureList(VEMO_BLOCK *block)
{
    if (!block->pRaidUUIDs) block->pRaidUUIDs = VLIBCSzListAlloc(1024);
    return block->pRaidUUIDs != nullptr;
}

// The block's RAID UUID list becomes a copy of `from`.
bool ReplaceUuids(VEMO_BLOCK *block, const SzList *from)
{
    // The old entries go first, so `from` must not be the block's own list.
    VLIBCSzListReset(block->pRaidUUIDs);
    for (int i = 0; i < from->nItem; ++i)
        if (VLIBCSzListPush(&block->pRaidUUIDs, VLIBCSzListGet(from, i)) < 0) return false;
    return true;
}

// Appends the UUID of an array; false (logged) when it cannot be read.
bool AddRaidUuid(VEMO_BLOCK *block, const char *mdPath)
{
    char uuid[VEMO_BLOCK_UUID_SIZE] = "";
    const int rc = raid_uuid_get(mdPath, uuid, sizeof uuid);
    // Only 1 means a UUID was read; 0 is a failure just like a negative code.
    if (rc != 1) {
        VEMO_LOG("Failed to get RAID UUID: ret = %d", rc);
        return false;
    }
    return VLIBCSzListPush(&block->pRaidUUIDs, uuid) >= 0;
}

// Takes over the LVM part of a request. The copy length is the size of the block's field, so the
// request fields must be at least as large, and the closing zeros end a text that fills its field.
void CopyLvm(VEMO_BLOCK *block, const SPACE_BLOCK_INIT_REQ *req)
{
    block->lvmFlag = req->lvmFlag;
    block->pvCount = req->pvCount;
    memcpy(block->szVGPath, req->szVGPath, sizeof block->szVGPath);
    memcpy(block->szVGUUID, req->szVGUUID, sizeof block->szVGUUID);
    block->szVGPath[sizeof block->szVGPath - 1] = '\0';
    block->szVGUUID[sizeof block->szVGUUID - 1] = '\0';
}

// "/dev/vgN" and "/dev/mdN" name the volume they serve; other paths leave
// the space path alone. False (logged) for a number that does not parse.
bool SpacePathFromDevice(VEMO_BLOCK *block, const char *device)
{
    const std::string_view dev(device);
    uint64_t num = 0;
    // /dev/vg3 gives /volume3, while /dev/vg1000 gives 1000 - 999 and so /volume1: only numbers
    // above 999 are shifted.
    if (dev.rfind("/dev/vg", 0) == 0) {
        if (!vemo::ParseDecimal(dev.substr(7), 0x7fffffff, num)) {
            VEMO_LOG("Bad VG path: [%s]", device);
            return false;
        }
        // Pools count their VGs from 1000.
        snprintf(block->szSpacePath, sizeof block->szSpacePath, "/volume%llu",
                 static_cast<unsigned long long>(num > 999 ? num - 999 : num));
    } else if (dev.rfind("/dev/md", 0) == 0) {
        if (!vemo::ParseDecimal(dev.substr(7), 0x7fffffff, num)) {
            VEMO_LOG("Bad RAID path: [%s]", device);
            return false;
        }
        // /dev/md2 gives /volume1 and /dev/md100 gives /volume99; from 101 on the other series
        // starts, so /dev/md101 gives /volumeX1.
        if (num < 101)
            snprintf(block->szSpacePath, sizeof block->szSpacePath, "/volume%llu",
                     static_cast<unsigned long long>(num - 1));
        else
            snprintf(block->szSpacePath, sizeof block->szSpacePath, "/volumeX%llu",
                     static_cast<unsigned long long>(num - 100));
    }
    return true;
}

// Adds the disks of the array's members to `disks` (each once).
bool AddMemberDisks(SzList **disks, const RAID_INFO *raid)
{
    for (const RAID_DISK *d = raid->pDisks; d; d = d->next) {
        char disk[128];
        // Members are given as partitions, and the list holds whole disks. A path whose number
        // cannot be removed is skipped and does not fail the call.
        if (disk_partition_num_remove(d->szPath, disk, sizeof disk) != 0) continue;
        if (VLIBCSzListFind(*disks, disk) >= 0) continue;
        if (VLIBCSzListPush(disks, disk) < 0) return false;
    }
    return true;
}

// The block of a space without one: what the space itself says.
bool FillFromSpace(VEMO_BLOCK *block, const SPACE_INFO *space)
{
    // The failed read before this call may have left something in the block, so it is emptied
    // before the fields are set one by one.
    space_block_clear(block);
    block->spaceType = space->type;
    if (space->pVG) {
        block->lvmFlag = 1;
        if (!CopyField(block->szVGPath, space->pVG->szPath) || !CopyField(block->szVGUUID, space->pVG->szUUID)) {
            VEMO_LOG("VG of space '%s' does not fit the block", space->szPath);
            return false;
        }
        block->pvCount = space->pVG->designedPVCount;
    }
    if (!CopyField(block->szSpacePath, space->szReference)) {
        VEMO_LOG("reference of space '%s' does not fit the block", space->szPath);
        return false;
    }
    for (const RAID_LIST *node = space->pRaidList; node; node = node->next) {
        if (!node->pInfo) continue;
        AddRaidUuid(block, node->pInfo->szPath);  // an unreadable array is left out
    }
    // The second argument is 1 when the space's path differs from its device. Failing to get an id
    // is only logged, and the fill still succeeds.
    if (space_block_reuse_id_needed(space->type, strcmp(space->szPath, space->szDevice) != 0 ? 1 : 0) &&
        space_reuse_id_unused_get(block->szReuseSpaceId, sizeof block->szReuseSpaceId) != 0)
        VEMO_LOG("Failed to get unused reuse id for space '%s'", space->szPath);
    return true;
}

// Starts from the block on the space's disks, or from FillFromSpace when none can be read, and
// then adds the array at szMdPath if one is given. Without szMdPath the cross flag is not computed
// here; space_block_update sets it itself afterwards.
int FromSpace(VEMO_BLOCK *block, const SPACE_BLOCK_INIT_REQ *req)
{
    if (!req->pSpace) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    SzList *disks = VLIBCSzListAlloc(1024);
    if (!disks) {
        VEMO_LOG("Failed to alloc space disks, errno=0x%X", VLIBCErrorStateCode());
        return -1;
    }
    int rc = -1;
    RAID_INFO *joining = nullptr;
    // The loop runs once, so that a break from any step reaches the shared cleanup; rc becomes 0
    // only after the last step.
    do {
        const int n = space_disk_enum(req->pSpace, &disks);
        if (n < 0) {
            VEMO_LOG("Failed to enum space disks, ret=%d", n);
            break;
        }
        // A block the disks already carry is kept whole.
        if (space_block_get(req->pSpace, block) != 1 && !FillFromSpace(block, req->pSpace)) break;
        // space_block_init has set both already, but reading or clearing the block may have
        // replaced them.
        strcpy(block->szMagic, VEMO_BLOCK_MAGIC);
        block->version = VEMO_BLOCK_VERSION;
        if (req->szMdPath) {
            if (raid_info_get(req->szMdPath, &joining) != 1 || !joining) {
                VEMO_LOG("Failed to get RAID [%s] info", req->szMdPath);
                break;
            }
            // The joining disks must be in the list before the cross check, so that the flag
            // covers old and new disks together.
            if (!AddMemberDisks(&disks, joining)) break;
            block->crossFlag = space_is_cross_ebox(disks);
            // The joining array counts as one more PV: a block with pvCount 2 leaves with 3.
            block->pvCount += 1;
            // Stricter than FillFromSpace: if the joining array's UUID cannot be read, the whole
            // call fails.
            if (!AddRaidUuid(block, req->szMdPath)) break;
        }
        rc = 0;
    } while (false);
    raid_info_free(joining);
    VLIBCSzListFree(disks);
    return rc;
}

// Fills the block from the request, with only the RAID UUIDs read from the arrays. The UUIDs are
// appended, so entries already in the block's list stay in front of them.
int FromRequest(VEMO_BLOCK *block, const SPACE_BLOCK_INIT_REQ *req)
{
    if (!req->pDisks) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    block->spaceType = req->spaceType;
    block->ssdCacheMode = req->ssdCacheMode;
    // These copies take the full size of the block's fields, so the request fields must not be
    // shorter. The zeros written afterwards end a text that fills its field.
    memcpy(block->szSsdCacheUUID, req->szSsdCacheUUID, sizeof block->szSsdCacheUUID);
    memcpy(block->szSpacePath, req->szSpacePath, sizeof block->szSpacePath);
    memcpy(block->szDescription, req->szDescription, sizeof block->szDescription);
    memcpy(block->szReuseSpaceId, req->szReuseSpaceId, sizeof block->szReuseSpaceId);
    block->szSsdCacheUUID[sizeof block->szSsdCacheUUID - 1] = '\0';
    block->szSpacePath[sizeof block->szSpacePath - 1] = '\0';
    block->szDescription[sizeof block->szDescription - 1] = '\0';
    block->szReuseSpaceId[sizeof block->szReuseSpaceId - 1] = '\0';
    block->crossFlag = space_is_cross_ebox(req->pDisks);
    if (req->lvmFlag) CopyLvm(block, req);
    // A null pMdPaths is allowed and adds nothing, but one array without a readable UUID fails the
    // request.
    for (int i = 0; req->pMdPaths && i < req->pMdPaths->nItem; ++i)
        if (!AddRaidUuid(block, VLIBCSzListGet(req->pMdPaths, i))) return -1;
    return 0;
}

// Describes a volume by its device: the space path is derived from the device name, and the UUIDs
// come ready in the request, so no array is read.
int FromDevice(VEMO_BLOCK *block, const SPACE_BLOCK_INIT_REQ *req)
{
    if (!req->pRaidUUIDs || !req->szDevicePath || !req->pDisks) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    if (req->lvmFlag) CopyLvm(block, req);
    else block->lvmFlag = 0;
    block->spaceType = SPACE_TYPE_VOLUME;
    block->crossFlag = space_is_cross_ebox(req->pDisks);
    if (!SpacePathFromDevice(block, req->szDevicePath)) return -1;
    return ReplaceUuids(block, req->pRaidUUIDs) ? 0 : -1;
}

}  // namespace

// Sets the list and the magic, then fills the block according to pReq->action.
// SPACE_BLOCK_RAID_UUIDS is handled ahead of the switch and refreshes just the UUID list, version
// and cross flag, keeping the other fields. After -1 the block may be half filled and should not
// be written to a disk.
extern "C" int space_block_init(VEMO_BLOCK *pBlock, SPACE_BLOCK_INIT_REQ *pReq)
try {
    if (!pBlock || !pReq) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    // Comes before the dispatch because the helpers reset the list or push to it without checking
    // that it exists.
    if (!EnsureList(pBlock)) return -1;
    strcpy(pBlock->szMagic, VEMO_BLOCK_MAGIC);
    if (pReq->action == SPACE_BLOCK_RAID_UUIDS) {
        if (!pReq->pRaidUUIDs || !pReq->pDisks) {
            VEMO_LOG("Bad parameters");
            return -1;
        }
        if (!ReplaceUuids(pBlock, pReq->pRaidUUIDs)) return -1;
        pBlock->version = VEMO_BLOCK_VERSION;
        pBlock->crossFlag = space_is_cross_ebox(pReq->pDisks);
        return 0;
    }
    pBlock->version = VEMO_BLOCK_VERSION;
    switch (pReq->action) {
    case SPACE_BLOCK_FROM_SPACE:
        return FromSpace(pBlock, pReq);
    case SPACE_BLOCK_FROM_REQUEST:
        return FromRequest(pBlock, pReq);
    case SPACE_BLOCK_FROM_DEVICE:
        return FromDevice(pBlock, pReq);
    case SPACE_BLOCK_DEFAULT:
        // The default names a fixed path and leaves the UUID list and the LVM fields as they were.
        strcpy(pBlock->szSpacePath, "/volume1");
        pBlock->spaceType = SPACE_TYPE_VOLUME;
        pBlock->crossFlag = 0;
        return 0;
    default:
        return -1;
    }
}
VEMO_GUARD_END(-1)
