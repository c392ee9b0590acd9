// FlashCache_IsAlive: whether the cache of a space is active.
#include "private/vemo_guarded.h"
#include "vemo_flashcache_lib.h"

// *pAlive is written only on success, and then as 1. A space without a cache gives -1 just like a
// failed query, so the caller has to set its own starting value.
extern "C" int FlashCache_IsAlive(const VSPACE_LAYER_ARGS *pArgs, int *pAlive)
try {
    if (!pArgs || !pArgs->word[1] || !pAlive) {
        VEMO_LOG("bad parameters");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    const SPACE_INFO *space = static_cast<const SPACE_INFO *>(pArgs->word[1]);
    // The cache is asked for by its device, or by the space's own path.
    const char *device = pArgs->word[0] ? static_cast<const char *>(pArgs->word[0]) : space->szPath;
    using namespace vemo::fcache;
    Library lib;
    auto statGet = lib.Get<StatGetFn>("VEMOFlashCacheStatGet", VEMO_HERE);
    if (!statGet) return -1;
    FLASH_CACHE_STAT *stat = nullptr;
    const FLASH_CACHE_QUERY q = Query(FLASH_CACHE_QUERY_DEVICE, device);
    const int found = statGet(&q, &stat);
    // Just the return code matters, so the statistics are released at once, before the result is
    // judged and whatever it is.
    if (stat) {
        if (auto statFree = lib.Get<StatFreeFn>("VEMOFlashCacheStatFree", VEMO_HERE)) statFree(&stat);
    }
    // Zero and negative results differ in the log alone; the caller sees -1 for both.
    if (found == 0) {
        VEMO_LOG("no flashcache found for space [%s]", space->szPath);
        return -1;
    }
    if (found < 0) {
        VEMO_LOG("failed to get statistic of flashcache %s", device);
        return -1;
    }
    *pAlive = 1;
    return 0;
}
VEMO_GUARD_END(-1)
