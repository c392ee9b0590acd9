// space_pool_meta_delete: frees the record of a key in the meta area of a
// pool.
#include <fcntl.h>

#include "private/vemo_guarded.h"
#include "vemo_pool_meta.h"

extern "C" int space_pool_meta_delete(const char *szVGPath, const char *szKey)
try {
    if (!VEMO_ARG_OK(NULL != szVGPath && NULL != szKey, 0)) return -1;
    POOL_META_HANDLE handle{};
    POOL_META_OPERATORS ops{};
    if (space_pool_meta_open(szVGPath, O_RDWR, &handle, &ops) != 0) {
        VEMO_LOG("Failed to read meta operator: %s, errno=%m", szVGPath);
        return -1;
    }
    const int rc = ops.remove(&handle, szKey);
    space_pool_meta_close(&handle);
    if (rc < 0) {
        VEMO_LOG("Failed to get meta: %s (key: %s)", szVGPath, szKey);
        return -1;
    }
    return 0;
}
VEMO_GUARD_END(-1)
