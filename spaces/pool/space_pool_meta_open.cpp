// space_pool_meta_open: opens the meta area of a pool and hands out the
// operations of its version.
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "vemo_by_name_allowed.h"
#include "private/vemo_log.h"
#include "vemo_pool_meta.h"

namespace {

// Opens the meta LV of a pool, checks its header and hands back a table of functions, so that
// callers work through the table and not through the functions of one version. The entries are
// positional and must follow the member order of POOL_META_OPERATORS.
const POOL_META_OPERATORS kVersion1 = {
    space_pool_meta_op_insert, space_pool_meta_op_value_get, space_pool_meta_op_key_get,
    space_pool_meta_op_update, space_pool_meta_op_delete,    space_pool_meta_op_enum,
};

}  // namespace

// On success the caller owns the descriptor and must release it with space_pool_meta_close. It
// then stands just past the header, where the operations start their scan, so a second operation
// on the same handle would not begin at the first slot.
extern "C" int space_pool_meta_open(const char *szVGPath, int flags, POOL_META_HANDLE *pHandle,
                                    POOL_META_OPERATORS *pOps)
{
    if (!VEMO_ARG_OK(NULL != szVGPath && NULL != pHandle && NULL != pOps, 0)) return -1;
    // Set before anything can fail, so closing the handle after an early return does nothing.
    pHandle->fd = -1;
    // Holds 256 characters and the terminator; a path of 257 makes snprintf return 257 and is
    // refused.
    char path[257];
    // A VG path cut to fit would name another pool.
    if (snprintf(path, sizeof path, "%s/" POOL_META_LV_NAME, szVGPath) >= static_cast<int>(sizeof path)) {
        VEMO_LOG("Failed to open path: %s/" POOL_META_LV_NAME ", path too long", szVGPath);
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    pHandle->fd = vemo::spaces::DeviceOpen(path, flags);
    if (pHandle->fd < 0) {
        VEMO_LOG("Failed to open path: %s, errno=%m", path);
        return -1;
    }
    memset(&pHandle->header, 0, sizeof pHandle->header);
    const char *failure = NULL;
    if (space_pool_meta_header_read(pHandle->fd, &pHandle->header) != 0) {
        VEMO_LOG("failed to ReadHeader of pool meta operators");
        failure = "header";
    } else if (strcmp(pHandle->header.szMagic, POOL_META_MAGIC) != 0) {
        VEMO_LOG("bad magic number: %s", pHandle->header.szMagic);
        failure = "magic";
    } else if (pHandle->header.version != POOL_META_VERSION) {
        VEMO_LOG("failed to init pool meta operators, version: %u", pHandle->header.version);
        failure = "version";
    }
    // The three header failures meet here, so the descriptor is closed in one place and pOps stays
    // unwritten.
    if (failure) {
        space_pool_meta_close(pHandle);
        return -1;
    }
    *pOps = kVersion1;
    return 0;
}
