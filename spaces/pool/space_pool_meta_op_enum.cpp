// space_pool_meta_op_enum: every live record of an open pool meta area.
#include "private/vemo_guarded.h"
#include "vemo_pool_meta_scan.h"

// Runs the slot scan and copies each live key and value into the hash, skipping free slots.
extern "C" int space_pool_meta_op_enum(POOL_META_HANDLE *pHandle, SzHash **ppHash)
try {
    if (!pHandle || pHandle->fd < 0 || !ppHash || !*ppHash) {
        VEMO_LOG("Bad parameters");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    bool failed = false;
    const int rc = vemo::spaces::PoolMetaScan(pHandle, [&](const vemo::spaces::PoolMetaSlot &slot) {
        if (slot.free) return false;
        failed = VLIBCSzHashSetValue(ppHash, slot.key, slot.value) < 0;
        return failed;
    });
    // A failed hash insert stops the scan with 1, not a negative result, so the flag has to be
    // checked as well.
    return rc < 0 || failed ? -1 : 0;
}
VEMO_GUARD_END(-1)
