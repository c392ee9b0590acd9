// space_disk_block_remove: writes an empty space super block to disks.
#include "private/vemo_guarded.h"
#include "vemo_space_block.h"

extern "C" int space_disk_block_remove(SzList *pDisks)
try {
    if (!pDisks) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    VEMO_BLOCK *empty = space_block_alloc();  // no magic, version 0
    if (!empty) {
        VEMO_LOG("Failed to alloc vemo block");
        return -1;
    }
    int rc = 0;
    if (space_disk_block_set(pDisks, empty) != 0) {
        VEMO_LOG("Failed to clean vemo block");
        rc = -1;
    }
    space_block_free(empty);
    return rc;
}
VEMO_GUARD_END(-1)
