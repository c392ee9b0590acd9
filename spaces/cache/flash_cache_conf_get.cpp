// FlashCache_ConfGet: the flash-cache library's configuration.
#include "private/vemo_guarded.h"
#include "vemo_flashcache_lib.h"

// NULL can mean a failure or simply no entries. A configuration handed out here goes back through
// FlashCache_ConfFree.
extern "C" void *FlashCache_ConfGet(void)
try {
    using namespace vemo::fcache;
    Library lib;
    auto configGet = lib.Get<ConfigGetFn>("VEMOFlashCacheConfigGet", VEMO_HERE);
    FLASH_CACHE_ENTRY *conf = nullptr;
    if (!configGet || configGet(0, &conf) < 0) {
        VEMO_LOG("Failed to get cache config");
        return nullptr;
    }
    return conf;
}
VEMO_GUARD_END(nullptr)
