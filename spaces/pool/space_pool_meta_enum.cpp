// space_pool_meta_enum: every record of the meta area of a pool.
#include <fcntl.h>

#include "private/vemo_guarded.h"
#include "vemo_pool_meta.h"

// Opens the meta area read-only, lets the version's enumerate operation add the live records to
// the caller's hash, and closes the area again. The hash must already exist.
extern "C" int space_pool_meta_enum(const char *szVGPath, SzHash **ppHash)
try {
    if (!VEMO_ARG_OK(NULL != szVGPath && NULL != ppHash && NULL != *ppHash, 0)) return -1;
    POOL_META_HANDLE handle{};
    POOL_META_OPERATORS ops{};
    if (space_pool_meta_open(szVGPath, O_RDONLY, &handle, &ops) != 0) {
        VEMO_LOG("Failed to read meta operator: %s, errno=%m", szVGPath);
        return -1;
    }
    const int rc = ops.enumerate(&handle, ppHash);
    // Closed before rc is tested, so both outcomes release the descriptor.
    space_pool_meta_close(&handle);
    if (rc != 0) {
        VEMO_LOG("Failed to enum meta from %s", szVGPath);
        return -1;
    }
    return 0;
}
VEMO_GUARD_END(-1)
