// FlashCache_ConfFree: gives a configuration back to the flash-cache library.
#include "private/vemo_guarded.h"
#include "vemo_flashcache_lib.h"

extern "C" void FlashCache_ConfFree(void *pConf)
try {
    if (!pConf) return;
    using namespace vemo::fcache;
    Library lib;
    if (auto configFree = lib.Get<ConfigFreeFn>("VEMOFlashCacheConfigFree", VEMO_HERE))
        configFree(static_cast<FLASH_CACHE_ENTRY *>(pConf));
}
VEMO_GUARD_END()
