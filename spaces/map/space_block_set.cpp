// space_block_set: writes a space super block to all member disks of a
// space.
#include "private/vemo_guarded.h"
#include "vemo_space_block.h"

// Lists the member disks of the space and hands that list to space_disk_block_set, which does the
// writing. The list is owned here, so both failure branches only set rc and fall through to the
// one free before returning.
extern "C" int space_block_set(SPACE_INFO *pSpace, const VEMO_BLOCK *pBlock)
try {
    if (!pSpace || !pBlock) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    SzList *disks = VLIBCSzListAlloc(1024);
    if (!disks) {
        VEMO_LOG("Failed to alloc space disks, errno=0x%X", VLIBCErrorStateCode());
        return -1;
    }
    int rc = 0;
    if (space_disk_enum(pSpace, &disks) < 0) {
        VEMO_LOG("Failed to enum disks of space '%s'", pSpace->szPath);
        rc = -1;
    } else if (space_disk_block_set(disks, pBlock) != 0) {
        VEMO_LOG("Failed to set disk block of space '%s'", pSpace->szPath);
        rc = -1;
    }
    VLIBCSzListFree(disks);
    return rc;
}
VEMO_GUARD_END(-1)
