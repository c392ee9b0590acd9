// space_pool_meta_op_delete: frees the slot of a key.
#include <unistd.h>

#include "private/vemo_guarded.h"
#include "vemo_pool_meta_scan.h"

// Finds the live slot of the key, overwrites its key field with the deleted marker and rewrites
// the header with a count one lower. Returns 1 when a record was freed and 0 when the key is
// absent.
extern "C" int space_pool_meta_op_delete(POOL_META_HANDLE *pHandle, const char *szKey)
try {
    if (!pHandle || pHandle->fd < 0 || !szKey) {
        VEMO_LOG("Bad parameters");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    off_t at = -1;
    const int rc = vemo::spaces::PoolMetaFindLive(pHandle, szKey, &at);
    if (rc <= 0) return rc;
    if (lseek(pHandle->fd, at, SEEK_SET) != at) {
        VEMO_LOG("failed to lseek meta (key: %s)", szKey);
        return -1;
    }
    if (vemo::spaces::PoolMetaFieldWrite(pHandle->fd, POOL_META_DELETED_KEY) != 0) {
        VEMO_LOG("failed to delete meta (%s)", szKey);
        return -1;
    }
    // The count covers live slots only, because PoolMetaScan uses it to know when to stop.
    pHandle->header.count--;
    if (lseek(pHandle->fd, 0, SEEK_SET) != 0 || space_pool_meta_header_set(pHandle) != 0) {
        VEMO_LOG("failed to set meta header");
        return -1;
    }
    return 1;
}
VEMO_GUARD_END(-1)
