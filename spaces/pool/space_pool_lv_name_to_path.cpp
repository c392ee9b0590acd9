// space_pool_lv_name_to_path: the volume or LUN path an LV of a pool
// serves.
#include <string.h>

#include <string>

#include "private/vemo_guarded.h"
#include "vemo_pool_meta_scan.h"
#include "vemo_space_names.h"
#include "vemo_space_text.h"

// Decides by the form of the LV name: "lv" takes path and type from the block the caller supplies,
// "volume_" names are rewritten, and "iscsi_" names are looked up in the pool meta area. In these
// three cases the type is set only after the path was copied out.
extern "C" int space_pool_lv_name_to_path(const SPACE_LV_NAME_TO_PATH_REQ *pReq, char *szBuf, int cbBuf, int *pType)
try {
    if (!pReq || !pReq->szLVName || !pReq->szPoolPath || !szBuf || cbBuf <= 0 || !pType) {
        VEMO_LOG("bad parameters");
        return -1;
    }
    const char *name = pReq->szLVName;
    if (strcmp(name, "lv") == 0) {
        // The block is needed for this name alone, so it is not checked with the other arguments.
        if (!pReq->pBlock) {
            VEMO_LOG("bad parameters");
            return -1;
        }
        if (!vemo::spaces::CopyName(pReq->pBlock->szSpacePath, szBuf, cbBuf)) return -1;
        *pType = pReq->pBlock->spaceType;
        return 0;
    }
    if (strncmp(name, "volume_", 7) == 0) {
        // Skips the 7 characters of the prefix: "volume_3" becomes "/volume3".
        if (!vemo::spaces::CopyName(std::string("/volume") + (name + 7), szBuf, cbBuf)) return -1;
        *pType = SPACE_TYPE_VOLUME;
        return 0;
    }
    if (strncmp(name, "iscsi_", 6) == 0) {
        std::string lun(POOL_META_FIELD_SIZE, '\0');
        POOL_META_QUERY query{name, NULL};
        // Returns 1 when the record was found and 0 when there is none; only a negative result is
        // an error.
        const int rc = vemo::spaces::PoolMetaLookup(pReq->szPoolPath, &query, lun.data(), static_cast<int>(lun.size()));
        if (rc < 0) {
            VEMO_LOG("failed to get pool meta from '%s', key: '%s'", pReq->szPoolPath, name);
            return -1;
        }
        // A LUN without a record has no path: an empty one.
        if (!vemo::spaces::CopyName(rc == 1 ? lun.c_str() : "", szBuf, cbBuf)) return -1;
        *pType = SPACE_TYPE_ISCSI_LUN;
        return 0;
    }
    // The meta area's own LV serves no path: the call succeeds with szBuf and pType left as the
    // caller set them.
    if (strcmp(name, POOL_META_LV_NAME) == 0) return 0;
    VEMO_LOG("Unknown lv name '%s'", name);
    return -1;
}
VEMO_GUARD_END(-1)
