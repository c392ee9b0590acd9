// FlashCache_Create: puts an SSD cache in front of the device beneath.
#include <string.h>

#include "private/vemo_guarded.h"
#include "vemo_flashcache_lib.h"

// word[0] is the device beneath, word[1] the space and word[2] its cache entry, which may be NULL.
// A 0 with an empty szDevice means no cache was built.
extern "C" int FlashCache_Create(const VSPACE_LAYER_ARGS *pArgs, char *szDevice)
try {
    if (!pArgs || !pArgs->word[0] || !pArgs->word[1] || !szDevice) {
        VEMO_LOG("bad parameters");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    szDevice[0] = '\0';
    const char *under = static_cast<const char *>(pArgs->word[0]);
    const SPACE_INFO *space = static_cast<const SPACE_INFO *>(pArgs->word[1]);
    const FLASH_CACHE_ENTRY *entry = static_cast<const FLASH_CACHE_ENTRY *>(pArgs->word[2]);
    if (!entry) {
        // A space without a cache configured: nothing to build.
        VEMO_LOG_PRI(LOG_DEBUG, "No configuration specified [%s]", "FlashCache_Create");
        return 0;
    }
    using namespace vemo::fcache;
    const uint64_t size =
        entry->szSsdPath && entry->szDevPath ? flash_cache_size_get(entry->szSsdPath, entry->szDevPath) : 0;
    // Size 0 also covers an entry that lacks one of its two paths, so nothing is created without a
    // known size.
    if (size == 0) {
        VEMO_LOG("Failed to get max cache size");
        return -1;
    }
    Library lib;
    // Both functions are looked up before anything is built; otherwise a cache could be created
    // whose configuration cannot be saved.
    auto create = lib.Get<CreateFn>("VEMOFlashCacheCreate", VEMO_HERE);
    auto configSet = lib.Get<ConfigSetFn>("VEMOFlashCacheConfigSet", VEMO_HERE);
    if (!create || !configSet) return -1;
    FLASH_CACHE_CREATE request{};
    request.szSsdPath = entry->szSsdPath;
    request.szDevice = under;
    request.ullSizeKiB = size;
    memcpy(request.createWord, entry->createWord, sizeof request.createWord);
    char device[kDeviceSize] = "";
    if (create(&request, device, sizeof device) < 0) {
        VEMO_LOG("Failed to create flashcache on [%s] of space [%s]", under, space->szPath);
        return -1;
    }
    device[sizeof device - 1] = '\0';
    // The entry alone, not the configuration it may sit in.
    FLASH_CACHE_ENTRY one = *entry;
    // The copy is shallow: its texts still belong to the entry and must not be freed through it.
    // Cutting the link keeps neighbouring entries out of the save.
    one.next = nullptr;
    if (configSet(&one) < 0) {
        VEMO_LOG("Fail to set cache config of [%s]", entry->szDevPath);
        return -1;
    }
    // The whole buffer is copied, so szDevice must have room for kDeviceSize bytes however short
    // the name is.
    memcpy(szDevice, device, sizeof device);
    return 0;
}
VEMO_GUARD_END(-1)
