// The lookup behind space_pool_meta_get, which also tells whether a record
// was found.
#include <fcntl.h>

#include "vemo_pool_meta_scan.h"

namespace vemo::spaces {

// Opens the meta area read-only for a single lookup, in either direction: key to value or value to
// key. The result is 1 when a record was found, 0 when none matched and -1 on error, a difference
// space_pool_meta_get folds into 0 and -1.
int PoolMetaLookup(const char *vgPath, const POOL_META_QUERY *query, char *buf, int size)
{
    if (!VEMO_ARG_OK(NULL != vgPath && NULL != query && NULL != buf && size > 0, size)) return -1;
    // A key takes precedence: when both fields are set, szValue is ignored.
    const bool byKey = query->szKey != NULL;
    if (!VEMO_ARG_OK(byKey || NULL != query->szValue, 0)) return -1;
    POOL_META_HANDLE handle{};
    POOL_META_OPERATORS ops{};
    if (space_pool_meta_open(vgPath, O_RDONLY, &handle, &ops) != 0) {
        VEMO_LOG("Failed to read meta operator: %s", vgPath);
        return -1;
    }
    const int rc =
        byKey ? ops.value_get(&handle, query->szKey, buf, size) : ops.key_get(&handle, query->szValue, buf, size);
    space_pool_meta_close(&handle);
    if (rc < 0) {
        if (byKey) VEMO_LOG("Failed to get meta: %s (key: %s)", vgPath, query->szKey);
        else VEMO_LOG("Failed to get meta: %s (value: %s)", vgPath, query->szValue);
        return -1;
    }
    return rc;
}

}  // namespace vemo::spaces
