// space_ssd_cache_size_evaluate: the room main memory leaves for new SSD
// caches. A cache needs memory for its index in proportion to its size.
#include "private/vemo_guarded.h"
#include "vemo_flashcache_lib.h"
#include "vemo_system_mem.h"

namespace {

const char kSettings[] = "/etc/vemoinfo.conf";
const uint64_t kMemForCacheFactor = 4;
const uint64_t kFreeMemThresholdFactor = 10;
// The smallest room (bytes) worth a new cache; the key keeps its old name.
const uint64_t kMinCacheSize = 10737418240ULL;
const int kCacheBlockSize = 4096;

}  // namespace

extern "C" int space_ssd_cache_size_evaluate(uint64_t *pullRoom, int *pAllowed)
try {
    if (!VEMO_ARG_OK(NULL != pullRoom, 0) || !VEMO_ARG_OK(NULL != pAllowed, 0)) return -1;
    using namespace vemo::fcache;
    const uint64_t factor = Setting(kSettings, "mem_for_cache_factor", kMemForCacheFactor, VEMO_HERE);
    MEM_INFO mem{};
    if (system_mem_info_get(&mem) < 0) {
        VEMO_LOG("Fail to get system momory info");
        return -1;
    }
    const uint64_t total = static_cast<uint64_t>(mem.MemTotal) * 1024;

    Library lib;
    auto countByMem = lib.Get<CountByMemSizeFn>("VEMOFlashCacheCountByMemSize", VEMO_HERE);
    if (!countByMem) return -1;
    uint64_t capacity = 0;
    if (countByMem(total / factor, kCacheBlockSize, 0, 0, &capacity) < 0) {
        VEMO_LOG("VEMOFlashCacheCountByMemSize fail");
        return -1;
    }
    auto sizeGet = lib.Get<CacheSizeGetFn>("VEMOFlashCacheCacheSizeGet", VEMO_HERE);
    if (!sizeGet) return -1;
    uint64_t inUse = 0;
    if (sizeGet(0, &inUse) < 0) {
        VEMO_LOG("Fail to get total cache size");
        return -1;
    }

    // Caches that already fill the capacity leave no room at all.
    uint64_t room = inUse < capacity ? capacity - inUse : 0;
    *pullRoom = 0;
    *pAllowed = 0;
    if (room == 0) return 0;

    const uint64_t threshold = Setting(kSettings, "free_mem_threshold_factor", kFreeMemThresholdFactor, VEMO_HERE);
    const uint64_t available = (static_cast<uint64_t>(mem.MemFree) + mem.Buffers + mem.Cached) * 1024;
    if (available < total / threshold) return 0;

    if (room < Setting(kSettings, "min_cache_size_gb", kMinCacheSize, VEMO_HERE)) return 0;
    *pullRoom = room;
    *pAllowed = 1;
    return 0;
}
VEMO_GUARD_END(-1)
