// FlashCache_UnLoad: takes an SSD cache down, keeping what loading needs.
#include "private/vemo_guarded.h"
#include "vemo_flashcache_lib.h"

// Takes the device path from the first word of the layer arguments and hands it to an unload
// function looked up in the flash-cache library; a missing path, a missing symbol or a negative
// result returns -1.
extern "C" int FlashCache_UnLoad(const VSPACE_LAYER_ARGS *pArgs)
try {
    if (!pArgs || !pArgs->word[0]) {
        VEMO_LOG("bad parameters");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    const char *device = static_cast<const char *>(pArgs->word[0]);
    using namespace vemo::fcache;
    Library lib;
    auto unload = lib.Get<UnloadFn>("VEMOFlashCacheUnload", VEMO_HERE);
    if (!unload) return -1;
    if (unload(device) < 0) {
        VEMO_LOG_ERRSTATE("failed to unload flashcache %s ", device);
        return -1;
    }
    return 0;
}
VEMO_GUARD_END(-1)
