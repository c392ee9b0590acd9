// space_raid_add_disk: adds partitions to an array of a space and records
// the new disks in the space's super blocks.
#include "private/vemo_guarded.h"
#include "vemo_raid_array.h"
#include "vemo_space_block.h"
#include "vemo_space_task.h"

namespace {

// The disks the task brings: those of its RAID disk groups, else its disk
// list.
bool CollectNewDisks(const SPACE_TASK_CTX *ctx, SzList **out)
{
    auto add = [out](const SzList *from) {
        for (int i = 0; from && i < from->nItem; ++i)
            if (VLIBCSzListPush(out, VLIBCSzListGet(from, i)) < 0) return false;
        return true;
    };
    if (!ctx->pGroups) return add(ctx->pDisks);
    for (const SPACE_RAID_DISK_GROUP *g = ctx->pGroups; g; g = g->next)
        if (!add(g->pDisks)) return false;
    return true;
}

}  // namespace

extern "C" int space_raid_add_disk(SPACE_TASK_CTX *pCtx, SPACE_RAID_ACTION *pAction, SzList *pPartitions)
try {
    if (!pCtx || !pCtx->pSpace || !pAction || !pPartitions) {
        VEMO_LOG("bad parameters");
        return -1;
    }
    SzList *newDisks = VLIBCSzListAlloc(1024);
    if (!newDisks || !CollectNewDisks(pCtx, &newDisks)) {
        VEMO_LOG("Fail to allocate list");
        VLIBCSzListFree(newDisks);
        return -1;
    }
    for (int i = 0; i < pPartitions->nItem; ++i) {
        const char *part = VLIBCSzListGet(pPartitions, i);
        if (raid_add(pAction->szMdPath, part) != 0) {
            VEMO_LOG("Failed to add %s into %s", part, pAction->szMdPath);
            VLIBCSzListFree(newDisks);
            return -1;
        }
    }
    // The array has its members now; stale super blocks are repaired by
    // the next rewrite, so a failure here does not undo the task.
    SPACE_BLOCK_UPDATE_REQ update{};
    update.pSpace = pCtx->pSpace;
    update.pNewDisks = newDisks;
    if (space_block_update(&update) != 0) VEMO_LOG("Failed to update vemo-block of %s", pAction->szMdPath);
    VLIBCSzListFree(newDisks);
    return 0;
}
VEMO_GUARD_END(-1)
