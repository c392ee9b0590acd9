// space_expand_block_write: the super block of a space joined by a new
// array, written to the space's disks and to the disks of the array.
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_disk.h"
#include "vemo_space_block.h"
#include "vemo_space_raid_task.h"

// Builds one super block in memory and writes it twice: through space_block_set for the space as
// it stands, then through space_disk_block_set for the disks behind the new partitions. The
// function returns nothing, so failures reach the caller through the log alone.
extern "C" void space_expand_block_write(SPACE_INFO *pSpace, const char *szMdPath, SzList *pPartitions)
try {
    if (!pSpace || !szMdPath || !pPartitions) {
        VEMO_LOG("Bad parameters");
        return;
    }
    VEMO_BLOCK *pBlock = space_block_alloc();
    if (!pBlock) {
        VEMO_LOG("Failed to alloc space block");
        return;
    }
    SPACE_BLOCK_INIT_REQ init{};
    init.action = 0;
    init.pSpace = pSpace;
    init.szMdPath = szMdPath;
    if (space_block_init(pBlock, &init) != 0) {
        VEMO_LOG("Failed to set vemo block on space [%s]", pSpace->szPath);
        space_block_free(pBlock);
        return;
    }
    // A failure here does not stop the write to the new array's disks below.
    if (space_block_set(pSpace, pBlock) != 0) VEMO_LOG("Failed to set vemo block on space [%s]", pSpace->szPath);
    SzList *pDisks = VLIBCSzListAlloc(64);
    bool listed = pDisks != nullptr;
    for (int i = 0; listed && i < pPartitions->nItem; ++i) {
        char disk[128] = {0};
        const char *part = VLIBCSzListGet(pPartitions, i);
        // The first partition that cannot be turned into a disk or pushed clears the flag and ends
        // the loop, so a half-filled list is not written.
        listed = disk_partition_num_remove(part, disk, sizeof disk) == 0 && VLIBCSzListPush(&pDisks, disk) >= 0;
    }
    if (!listed) VEMO_LOG("Failed to alloc list for RAID migrate");
    else if (space_disk_block_set(pDisks, pBlock) != 0) VEMO_LOG("Failed to set vemo block");
    VLIBCSzListFree(pDisks);
    space_block_free(pBlock);
}
VEMO_GUARD_END()
