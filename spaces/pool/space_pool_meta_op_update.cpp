// space_pool_meta_op_update: replaces the value of a key.
#include <unistd.h>

#include "private/vemo_guarded.h"
#include "vemo_pool_meta_scan.h"

// Finds the live slot of the key and overwrites only its value field, so the slot stays in place
// and the header needs no rewrite. Returns 1 when replaced and 0, with nothing written, when the
// key is absent.
extern "C" int space_pool_meta_op_update(POOL_META_HANDLE *pHandle, const char *szKey, const char *szValue)
try {
    if (!pHandle || pHandle->fd < 0 || !szKey || !szValue) {
        VEMO_LOG("Bad parameters");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    off_t at = -1;
    const int rc = vemo::spaces::PoolMetaFindLive(pHandle, szKey, &at);
    if (rc <= 0) return rc;
    // A slot is a key field followed by a value field of the same size.
    const off_t valueAt = at + POOL_META_FIELD_SIZE;
    if (lseek(pHandle->fd, valueAt, SEEK_SET) != valueAt) {
        VEMO_LOG("failed to lseek meta (%s,%s)", szKey, szValue);
        return -1;
    }
    if (vemo::spaces::PoolMetaFieldWrite(pHandle->fd, szValue) != 0) {
        VEMO_LOG("failed to write meta (%s,%s)", szKey, szValue);
        return -1;
    }
    return 1;
}
VEMO_GUARD_END(-1)
