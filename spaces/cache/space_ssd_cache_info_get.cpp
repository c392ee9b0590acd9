// space_ssd_cache_info_get: the SSD cache space of a cached volume or LUN,
// found through the statistics of its cache, or the SSD cache space named
// directly.
#include <string>

#include "private/vemo_guarded.h"
#include "vemo_flashcache_lib.h"

namespace {

// Resolves a query to the space record of an SSD cache. A reference or space path is first turned
// into the device of its flash-cache layer, and the name in that device's statistics becomes the
// SSD space path; only when both are absent is the SSD path of the query used as it stands. That
// path then filters the space enumeration, whose result goes to the caller. Null and empty strings
// both count as absent throughout.
bool Given(const char *text) { return text && *text; }

}  // namespace

extern "C" int space_ssd_cache_info_get(const SPACE_SSD_CACHE_QUERY *pQuery, SPACE_INFO **ppOut)
try {
    if (!pQuery || !ppOut ||
        (!Given(pQuery->szReference) && !Given(pQuery->szSpacePath) && !Given(pQuery->szSsdSpacePath))) {
        VEMO_LOG("bad parameters");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    using namespace vemo::fcache;
    Library lib;
    FLASH_CACHE_STAT *stat = nullptr;
    StatHold hold{lib, stat, VEMO_HERE};

    std::string ssdPath;
    if (Given(pQuery->szReference) || Given(pQuery->szSpacePath)) {
        // Empty strings are passed on as null, so the lookup sees only fields that carry text;
        // both may be set at once.
        VSPACE_LAYER_PATH_QUERY where{};
        where.szReference = Given(pQuery->szReference) ? pQuery->szReference : nullptr;
        where.szSpacePath = Given(pQuery->szSpacePath) ? pQuery->szSpacePath : nullptr;
        char device[VSPACE_DEVICE_SIZE] = "";
        if (virtual_space_layer_path_get(VSPACE_LAYER_FCACHE, &where, device, sizeof device) < 0) {
            VEMO_LOG_ERRSTATE("failed to get layer path of [%s] or [%s]",
                              pQuery->szSpacePath ? pQuery->szSpacePath : "",
                              pQuery->szReference ? pQuery->szReference : "");
            return -1;
        }
        auto statGet = lib.Get<StatGetFn>("VEMOFlashCacheStatGet", VEMO_HERE);
        if (!statGet) return -1;
        const FLASH_CACHE_QUERY q = Query(FLASH_CACHE_QUERY_DEVICE, device);
        if (statGet(&q, &stat) < 0 || !stat || !stat->szName) {
            VEMO_LOG_ERRSTATE("failed to get status of flashcache [%s]", device);
            return -1;
        }
        ssdPath = stat->szName;
    } else {
        ssdPath = pQuery->szSsdSpacePath;
    }

    SPACE_FILTER filter{};
    // The filter borrows the text of ssdPath, which must stay unchanged until the enumeration
    // returns.
    filter.szPath = ssdPath.c_str();
    SPACE_INFO *list = nullptr;
    const int ret = space_info_enum(&filter, &list);
    // No match is a failure as well, and *ppOut is then left as the caller had it.
    if (ret <= 0 || !list) {
        VEMO_LOG("failed to get SSD space [%s] of flashcache, ret=%d", ssdPath.c_str(), ret);
        space_info_free(list);
        return -1;
    }
    *ppOut = list;
    return 0;
}
VEMO_GUARD_END(-1)
