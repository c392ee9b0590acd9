// space_pool_meta_op_value_get: the value of a key in an open pool meta area.
#include <stdio.h>
#include <string.h>

#include "private/vemo_guarded.h"
#include "vemo_pool_meta_scan.h"

// Scans for the live record of a key and copies its value out, cut to the buffer if too long.
// Returns 1 when found, 0 when absent and -1 on failure.
extern "C" int space_pool_meta_op_value_get(POOL_META_HANDLE *pHandle, const char *szKey, char *szBuf, int cbBuf)
try {
    if (!pHandle || pHandle->fd < 0 || !szKey || !szBuf || cbBuf <= 0) {
        VEMO_LOG("Bad parameters");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    return vemo::spaces::PoolMetaScan(pHandle, [&](const vemo::spaces::PoolMetaSlot &slot) {
        // Free slots are skipped first, since their value field still holds the old text.
        if (slot.free || strcmp(slot.key, szKey) != 0) return false;
        snprintf(szBuf, static_cast<size_t>(cbBuf), "%s", slot.value);
        return true;
    });
}
VEMO_GUARD_END(-1)
