// space_block_update: rewrites the space super block of a space on its
// disks and on the disks that join it.
#include <string.h>

#include "private/vemo_guarded.h"
#include "vemo_space_block.h"
#include "vemo_space_task.h"

namespace {

// Refreshes the super block of a space when disks join it or an array's UUID changes, and writes
// it back. space_block_update checks the request and owns the block and both disk lists, so Update
// can return at any step without cleaning up. Update lets space_block_init fill the block, then
// corrects the cross flag and the UUID, and writes to the new disks before the space's own.
int Update(const SPACE_BLOCK_UPDATE_REQ *req, VEMO_BLOCK *block, SzList **disks, SzList **crossDisks)
{
    const int n = space_disk_enum(req->pSpace, disks);
    if (n < 0) {
        VEMO_LOG("Failed to enum space disk: ret=%d", n);
        return -1;
    }
    SPACE_BLOCK_INIT_REQ init{};
    init.action = SPACE_BLOCK_FROM_SPACE;
    init.pSpace = req->pSpace;
    init.szMdPath = req->szMdPath;
    init.pDisks = *disks;
    if (space_block_init(block, &init) != 0) {
        VEMO_LOG("Failed to init vemo block of space '%s'", req->pSpace->szPath);
        return -1;
    }

    // Where the disks sit once the new ones have joined.
    for (int i = 0; i < (*disks)->nItem; ++i)
        if (VLIBCSzListPush(crossDisks, VLIBCSzListGet(*disks, i)) < 0) return -1;
    for (int i = 0; req->pNewDisks && i < req->pNewDisks->nItem; ++i)
        if (VLIBCSzListPush(crossDisks, VLIBCSzListGet(req->pNewDisks, i)) < 0) return -1;
    // Replaces the flag from space_block_init, which is not told about pNewDisks.
    block->crossFlag = space_is_cross_ebox(*crossDisks);

    if (req->szOldRaidUUID) {
        const int idx = VLIBCSzListFind(block->pRaidUUIDs, req->szOldRaidUUID);
        // An old UUID that is not in the list is no error and changes nothing. One that is found
        // needs a replacement, so a null szNewRaidUUID then fails the update before anything is
        // written.
        if (idx >= 0 && (!req->szNewRaidUUID || VLIBCSzListSet(&block->pRaidUUIDs, idx, req->szNewRaidUUID) < 0)) {
            VEMO_LOG("Fail to update RAID UUID of vemoblock");
            return -1;
        }
    }

    if (req->pNewDisks && space_disk_block_set(req->pNewDisks, block) != 0) {
        VEMO_LOG("Failed to set disk vemo block");
        return -1;
    }
    if (space_block_set(req->pSpace, block) != 0) {
        VEMO_LOG("Failed to set space vemo block");
        return -1;
    }
    return 0;
}

}  // namespace

extern "C" int space_block_update(SPACE_BLOCK_UPDATE_REQ *pReq)
try {
    if (!pReq || !pReq->pSpace) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    VEMO_BLOCK *block = space_block_alloc();
    if (!block) {
        VEMO_LOG("Failed to alloc for VEMO-Block");
        return -1;
    }
    SzList *disks = VLIBCSzListAlloc(1024);
    SzList *crossDisks = disks ? VLIBCSzListAlloc(1024) : nullptr;
    int rc = -1;
    if (!disks) VEMO_LOG("Failed to alloc list for RAID migrate");
    else if (!crossDisks) VEMO_LOG("Failed to alloc list");
    else rc = Update(pReq, block, &disks, &crossDisks);
    // Reached on success and failure alike. Update got the addresses of the list pointers, so
    // these are the current lists even if a push moved them.
    VLIBCSzListFree(crossDisks);
    VLIBCSzListFree(disks);
    space_block_free(block);
    return rc;
}
VEMO_GUARD_END(-1)
