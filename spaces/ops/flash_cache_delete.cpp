// FlashCache_Delete: destroys the SSD cache of a space for good, with its
// SSD cache space and its configuration.
#include "private/vemo_guarded.h"
#include "vemo_flashcache_lib.h"
#include "vemo_space_delete.h"

// Tears a cache down in a fixed order: look up its statistics, unload it, destroy it if its
// fastRemove flag was 1, then delete the SSD cache space and the stored configuration. The three
// words hold the layer device, the space and the path below, in the order CallDelete packs them.
// The flashcache functions are fetched by name through Library just before they are used. A
// failing step returns -1 at once, and the steps before it are not undone.
extern "C" int FlashCache_Delete(const VSPACE_LAYER_ARGS *pArgs)
try {
    if (!pArgs || !pArgs->word[0] || !pArgs->word[1] || !pArgs->word[2]) {
        VEMO_LOG("bad parameters");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    const char *device = static_cast<const char *>(pArgs->word[0]);
    const SPACE_INFO *space = static_cast<const SPACE_INFO *>(pArgs->word[1]);
    const char *under = static_cast<const char *>(pArgs->word[2]);
    using namespace vemo::fcache;
    Library lib;
    FLASH_CACHE_STAT *stat = nullptr;
    StatHold hold{lib, stat, VEMO_HERE};

    auto statGet = lib.Get<StatGetFn>("VEMOFlashCacheStatGet", VEMO_HERE);
    if (!statGet) return -1;
    const FLASH_CACHE_QUERY byDevice = Query(FLASH_CACHE_QUERY_DEVICE, device);
    const int found = statGet(&byDevice, &stat);
    // No match is a failure too, because the later steps need the cache name from the statistics.
    if (found <= 0 || !stat || !stat->szName) {
        VEMO_LOG_ERRSTATE("failed to get statistic of flashcache [%s], ret=%d ", device, found);
        return -1;
    }
    // name points into stat and is used up to the deletion of the SSD cache space, so stat must
    // outlive those calls.
    const char *name = stat->szName;
    // Read before the unload, since it decides both the sysctl write here and the destroy step
    // afterwards.
    const bool destroy = stat->fastRemove == 1;
    if (destroy) {
        auto sysctls = lib.Get<DoSysctlsFn>("VEMOFlashCacheDoSysctls", VEMO_HERE);
        if (!sysctls) return -1;
        if (sysctls(kSysctlFastRemove, 0, name, under) < 0) {
            VEMO_LOG_ERRSTATE("failed to set fast_remove to 0 of cache [%s]. ", name);
            return -1;
        }
    }
    auto unload = lib.Get<UnloadFn>("VEMOFlashCacheUnload", VEMO_HERE);
    if (!unload) return -1;
    if (unload(device) < 0) {
        VEMO_LOG_ERRSTATE("failed to unload cache [%s]. ", device);
        return -1;
    }
    if (destroy) {
        auto destroyFn = lib.Get<DestroyFn>("VEMOFlashCacheDestroy", VEMO_HERE);
        if (!destroyFn) return -1;
        if (destroyFn(name) < 0) {
            VEMO_LOG_ERRSTATE("failed to destory cache [%s]. ", name);
            return -1;
        }
    }
    if (space_ssd_cache_delete(name) < 0) {
        VEMO_LOG_ERRSTATE("Fail to delete SSD cache space. ");
        return -1;
    }
    auto configDelete = lib.Get<ConfigDeleteFn>("VEMOFlashCacheConfigDelete", VEMO_HERE);
    if (!configDelete) return -1;
    const FLASH_CACHE_QUERY byReference = Query(FLASH_CACHE_QUERY_REFERENCE, space->szReference);
    if (configDelete(&byReference) < 0) {
        VEMO_LOG("failed to remove cache config of %s", space->szReference);
        return -1;
    }
    return 0;
}
VEMO_GUARD_END(-1)
