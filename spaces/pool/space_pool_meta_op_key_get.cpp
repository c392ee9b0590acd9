// space_pool_meta_op_key_get: the key of the first record holding a value.
#include <stdio.h>
#include <string.h>

#include "private/vemo_guarded.h"
#include "vemo_pool_meta_scan.h"

// Scans from the first slot and copies out the key of the first live record whose value matches
// exactly. Returns 1 on a match, 0 when there is none and -1 on failure.
extern "C" int space_pool_meta_op_key_get(POOL_META_HANDLE *pHandle, const char *szValue, char *szBuf, int cbBuf)
try {
    if (!pHandle || pHandle->fd < 0 || !szValue || !szBuf || cbBuf <= 0) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    return vemo::spaces::PoolMetaScan(pHandle, [&](const vemo::spaces::PoolMetaSlot &slot) {
        if (slot.free || strcmp(slot.value, szValue) != 0) return false;
        // A key longer than the buffer is cut to fit and still terminated.
        snprintf(szBuf, static_cast<size_t>(cbBuf), "%s", slot.key);
        return true;
    });
}
VEMO_GUARD_END(-1)
