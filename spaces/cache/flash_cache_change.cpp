// FlashCache_Change: brings the cache configuration and the SSD cache
// space's super block up to date after the cached space's reference path
// or UUID changed.
#include <stdlib.h>
#include <string.h>

#include "private/vemo_guarded.h"
#include "vemo_flashcache_lib.h"
#include "vemo_space_block.h"

namespace {

// Replaces an entry text by a copy of `value`; false when out of memory.
bool SetText(char *&field, const char *value)
{
    char *copy = strdup(value);
    if (!copy) return false;
    free(field);
    field = copy;
    return true;
}

// Writes the new UUID into the SSD cache UUID field of the super block of
// the space's SSD cache space; failures are only logged.
void UpdateSsdBlock(const SPACE_INFO &space, const char *szNewUUID)
{
    SPACE_SSD_CACHE_QUERY query{};
    query.szSpacePath = space.szPath;
    SPACE_INFO *ssd = nullptr;
    if (space_ssd_cache_info_get(&query, &ssd) < 0 || !ssd) {
        VEMO_LOG("failed to get SSD Space by space path [%s]", space.szPath);
        return;
    }
    VEMO_BLOCK *block = space_block_alloc();
    if (!block) {
        VEMO_LOG("failed to alloc SSD vemoblock for space path [%s]", ssd->szPath);
    } else if (space_block_get(ssd, block) != 1) {
        VEMO_LOG("failed to get SSD vemoblock of SSD space path [%s]", ssd->szPath);
    } else {
        snprintf(block->szSsdCacheUUID, sizeof block->szSsdCacheUUID, "%s", szNewUUID);
        if (space_block_set(ssd, block) < 0)
            VEMO_LOG("failed to set SSD vemoblock of SSD space path [%s]", ssd->szPath);
    }
    space_block_free(block);
    space_info_free(ssd);
}

}  // namespace

extern "C" int FlashCache_Change(const VSPACE_LAYER_CHANGE *pChange)
try {
    if (!pChange || !pChange->pSpace || !pChange->flags) {
        VEMO_LOG("bad parameters");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    const int flags = pChange->flags;
    if (!(flags & (VSPACE_CHANGE_REFERENCE | VSPACE_CHANGE_UUID))) return 0;
    const SPACE_INFO &space = *pChange->pSpace;
    const char *current = pChange->szCurrentUUID;
    const char *fresh = pChange->szNewUUID;
    if ((flags & VSPACE_CHANGE_REFERENCE) && !pChange->szNewReference) {
        VEMO_LOG("bad parameters, please provide szNewReferencePath");
        return -1;
    }
    if ((flags & VSPACE_CHANGE_UUID) && (!current || !fresh)) {
        VEMO_LOG("bad parameters, please provide RAID UUID (old: %s, new: %s)", current ? current : "(null)",
                 fresh ? fresh : "(null)");
        return -1;
    }
    using namespace vemo::fcache;
    Library lib;
    auto configGet = lib.Get<ConfigGetFn>("VEMOFlashCacheConfigGet", VEMO_HERE);
    FLASH_CACHE_ENTRY *conf = nullptr;
    if (!configGet || configGet(0, &conf) < 0) {
        VEMO_LOG("Failed to get cache config");
        return -1;
    }
    struct ConfHold {
        Library &lib;
        FLASH_CACHE_ENTRY *conf;
        ~ConfHold()
        {
            if (!conf) return;
            if (auto configFree = lib.Get<ConfigFreeFn>("VEMOFlashCacheConfigFree", VEMO_HERE)) configFree(conf);
        }
    } hold{lib, conf};

    // The space's entry, found by the reference path it still has.
    FLASH_CACHE_ENTRY *entry = nullptr;
    if (conf) {
        auto search = lib.Get<ConfSearchFn>("VEMOFlashCacheConfSearch", VEMO_HERE);
        const FLASH_CACHE_QUERY q = Query(FLASH_CACHE_QUERY_REFERENCE, space.szReference);
        if (!search || search(&q, conf, &entry) != 1) entry = nullptr;
    }
    if (flags & VSPACE_CHANGE_REFERENCE) {
        if (entry && !SetText(entry->szReference, pChange->szNewReference)) return -1;
    }
    bool uuidChanged = false;
    if (flags & VSPACE_CHANGE_UUID) {
        UpdateSsdBlock(space, fresh);
        if (entry && (!entry->szRaidUUID || strcmp(entry->szRaidUUID, fresh) != 0)) {
            if (!SetText(entry->szRaidUUID, fresh)) return -1;
            uuidChanged = true;
        }
    }

    if (!conf) return 0;  // no cache configured: nothing more to bring up to date
    auto configSet = lib.Get<ConfigSetFn>("VEMOFlashCacheConfigSet", VEMO_HERE);
    if (!configSet) return -1;
    if (configSet(conf) < 0) {
        VEMO_LOG("Fail to set cache config of [%s]", entry && entry->szDevPath ? entry->szDevPath : "");
        return -1;
    }
    if (uuidChanged) {
        auto configDelete = lib.Get<ConfigDeleteFn>("VEMOFlashCacheConfigDelete", VEMO_HERE);
        const FLASH_CACHE_QUERY byUUID = Query(FLASH_CACHE_QUERY_RAID_UUID, current);
        if (!*current) VEMO_LOG("No RAID Info found");
        else if (!configDelete || configDelete(&byUUID) < 0)
            VEMO_LOG("failed to remove cache config by space UUID [%s]", current);
    }
    return 0;
}
VEMO_GUARD_END(-1)
