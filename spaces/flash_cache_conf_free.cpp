// FlashCache_ConfFree: gives a configuration back to the flash-cache library.
#include "private/vemo_guarded.h"
#include "vemo_flashcache_lib.h"

// Looks up VEMOFlashCacheConfigFree in the flash-cache library at call time and passes it the
// configuration, all inside a guard. A null configuration returns before the library is opened,
// and a failed lookup skips the call.
extern "C" void FlashCache_ConfFree(void *pConf)
{
    if (!pConf) return;
    vemo::Guarded(0, VEMO_HERE, [&]() -> int {
        using namespace vemo::fcache;
        Library lib;
        if (auto configFree = lib.Get<ConfigFreeFn>("VEMOFlashCacheConfigFree", VEMO_HERE))
            configFree(static_cast<FLASH_CACHE_ENTRY *>(pConf));
        return 0;
    });
}
