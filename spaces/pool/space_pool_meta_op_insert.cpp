// space_pool_meta_op_insert: adds a record to an open pool meta area.
#include <string.h>
#include <unistd.h>

#include "private/vemo_guarded.h"
#include "vemo_pool_meta_scan.h"

// Scans the slots once, both to refuse a duplicate key and to find a place for the record, then
// writes key and value there and rewrites the header with the raised count. The first free slot is
// reused; otherwise the record goes after the last live one.
extern "C" int space_pool_meta_op_insert(POOL_META_HANDLE *pHandle, const char *szKey, const char *szValue)
try {
    if (!pHandle || pHandle->fd < 0 || !szKey || !szValue) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    // Every live slot is compared, also those after a free one: a copy
    // of the key anywhere refuses the insert.
    off_t freeSlot = -1, end = -1;
    bool exists = false;
    const int rc = vemo::spaces::PoolMetaScan(
        pHandle,
        [&](const vemo::spaces::PoolMetaSlot &slot) {
            if (slot.free) {
                if (freeSlot < 0) freeSlot = slot.start;
                return false;
            }
            exists = strcmp(slot.key, szKey) == 0;
            return exists;
        },
        &end);
    if (rc < 0) return -1;
    if (exists) {
        VEMO_SET_ERR(VLIBERR_POOL_META_EXISTS);
        return -1;
    }
    // With slots A, free, B the new record takes the middle one. With no free slot, end is the
    // offset the completed scan stopped at.
    const off_t at = freeSlot >= 0 ? freeSlot : end;
    if (at < 0 || lseek(pHandle->fd, at, SEEK_SET) != at) {
        VEMO_LOG("failed to lseek meta (%s,%s)", szKey, szValue);
        return -1;
    }
    if (vemo::spaces::PoolMetaFieldWrite(pHandle->fd, szKey) != 0 ||
        vemo::spaces::PoolMetaFieldWrite(pHandle->fd, szValue) != 0) {
        VEMO_LOG("failed to write meta (%s,%s)", szKey, szValue);
        return -1;
    }
    // The count goes out after the record, so an appended record is not reached by a scan until it
    // is fully written.
    pHandle->header.count++;
    if (lseek(pHandle->fd, 0, SEEK_SET) != 0 || space_pool_meta_header_set(pHandle) != 0) {
        // Keeps the count in memory at its old value when the header could not be written.
        pHandle->header.count--;
        VEMO_LOG("failed to set meta header");
        return -1;
    }
    return 0;
}
VEMO_GUARD_END(-1)
