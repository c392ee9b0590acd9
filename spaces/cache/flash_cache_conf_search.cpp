// FlashCache_ConfSearch: the cache entry of a space in a configuration.
#include "private/vemo_guarded.h"
#include "vemo_flashcache_lib.h"

// word[0] carries the space and word[1] the configuration to search. *ppEntry is written only when
// 1 is returned, so the caller must not read it after a 0.
extern "C" int FlashCache_ConfSearch(const VSPACE_LAYER_ARGS *pArgs, void **ppEntry)
try {
    if (!pArgs || !pArgs->word[0] || !ppEntry) {
        VEMO_LOG("bad parameters");
        return 0;
    }
    const SPACE_INFO *space = static_cast<const SPACE_INFO *>(pArgs->word[0]);
    auto *conf = static_cast<FLASH_CACHE_ENTRY *>(pArgs->word[1]);
    // Having no configuration is an ordinary "not found", so it is not logged.
    if (!conf) return 0;
    using namespace vemo::fcache;
    Library lib;
    auto search = lib.Get<ConfSearchFn>("VEMOFlashCacheConfSearch", VEMO_HERE);
    if (!search) return 0;
    // The reference path is the search key, the same one FlashCache_Change uses.
    const FLASH_CACHE_QUERY q = Query(FLASH_CACHE_QUERY_REFERENCE, space->szReference);
    FLASH_CACHE_ENTRY *entry = nullptr;
    if (search(&q, conf, &entry) != 1 || !entry) return 0;
    *ppEntry = entry;
    return 1;
}
VEMO_GUARD_END(0)
