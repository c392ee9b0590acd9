// FlashCache_Load: activates the SSD cache of a space again, on the device
// beneath it, after refreshing what its configuration says of the SSD.
#include <stdlib.h>
#include <string.h>

#include <string>

#include "private/vemo_guarded.h"
#include "vemo_disk.h"
#include "vemo_flashcache_lib.h"
#include "vemo_raid_array.h"

namespace {

// Frees the enumerated spaces on every way out of FlashCache_Load. The chosen SSD space points
// into this list, so the holder must outlive its last use.
struct SpacesHold {
    SPACE_INFO *list = nullptr;
    ~SpacesHold() { space_info_free(list); }
};

// Does the same for the array information, whose member list DiskLocations walks.
struct RaidHold {
    RAID_INFO *info = nullptr;
    ~RaidHold() { raid_info_free(info); }
};

// "<container>-<disk>" of every member of the array, joined by ",".
bool DiskLocations(const RAID_INFO &raid, std::string &out)
{
    // Disks 3 and 4 of container 1 give "1-3,1-4"; an array without members gives an empty text
    // and still succeeds. After a false return the text may be half built.
    out.clear();
    for (const RAID_DISK *member = raid.pDisks; member; member = member->next) {
        char disk[sizeof member->szPath] = "";
        // Members are partitions, while the location is looked up for the whole disk, so the
        // partition number comes off first.
        if (disk_partition_num_remove(member->szPath, disk, sizeof disk) < 0) {
            VEMO_LOG_ERRSTATE("Fail to remove partition number of [%s]. ", member->szPath);
            return false;
        }
        DISK_PATH_INFO where{};
        if (disk_path_parse(disk, &where) < 0) {
            VEMO_LOG_ERRSTATE("Failed to get disk info. ");
            return false;
        }
        int container = 0, slot = 0;
        if (disk_get_cnridx_shift(&where, disk, &container, &slot) < 0) {
            VEMO_LOG_ERRSTATE("Failed to get the disk location. ");
            return false;
        }
        if (!out.empty()) out += ",";
        out += std::to_string(static_cast<unsigned>(container)) + "-" + std::to_string(static_cast<unsigned>(slot));
    }
    return true;
}

}  // namespace

// word[0] is the device beneath and word[2] the cache entry, which is changed in place: its health
// and disk locations may already be new when a later step fails. The order is to find the SSD
// space, refresh and save the entry, then activate the cache.
extern "C" int FlashCache_Load(const VSPACE_LAYER_ARGS *pArgs, char *szDevice)
try {
    if (!pArgs || !pArgs->word[0] || !pArgs->word[2] || !szDevice) {
        VEMO_LOG("bad parameters");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    szDevice[0] = '\0';
    const char *under = static_cast<const char *>(pArgs->word[0]);
    auto *entry = static_cast<FLASH_CACHE_ENTRY *>(pArgs->word[2]);
    using namespace vemo::fcache;
    SpacesHold caches;
    if (space_info_enum_by_type(SPACE_TYPE_SSD_CACHE, &caches.list) <= 0 || !caches.list) {
        VEMO_LOG_ERRSTATE("No SSD Cache found, ");
        return -1;
    }
    const SPACE_INFO *ssd = nullptr;
    for (const SPACE_INFO *s = caches.list; s && !ssd; s = s->next) {
        // The UUID text is freed in every round, matched or not; the loop ends at the first match
        // because its condition tests ssd.
        char *uuid = space_uuid_get(s);
        if (uuid && entry->szSsdUUID && strcmp(uuid, entry->szSsdUUID) == 0) ssd = s;
        free(uuid);
    }
    if (!ssd) {
        VEMO_SET_ERR(VLIBERR_SYSCALL);
        VEMO_LOG_ERRSTATE("No SSD Cache space found, UUID: %s", entry->szSsdUUID ? entry->szSsdUUID : "");
        return -1;
    }

    // The first array of the SSD space is asked for; a space without array information is looked
    // up by its own path.
    const char *raidPath = ssd->pRaidList && ssd->pRaidList->pInfo ? ssd->pRaidList->pInfo->szPath : ssd->szPath;
    RaidHold raid;
    const int found = raid_info_get(raidPath, &raid.info);
    if (found < 0) {
        VEMO_LOG_ERRSTATE("Fail to find RAID info of [%s]. ", raidPath);
        return -1;
    }
    if (found == 0 || !raid.info) {
        VEMO_LOG("RAID info of [%s] not found", raidPath);
        return -1;
    }
    const bool crashed = (raid.info->status & RAID_STATUS_CRASHED) != 0;
    // Health is set from the array's state before the save, so a crash is recorded in the
    // configuration even though loading is then refused.
    entry->healthy = crashed ? 0 : 1;
    std::string locations;
    if (!DiskLocations(*raid.info, locations)) return -1;
    // The copy is made before the old text is freed, so running out of memory leaves the entry
    // with a valid one.
    char *text = strdup(locations.c_str());
    if (!text) {
        VEMO_LOG_ERRSTATE("Fail to join new disk list. ");
        return -1;
    }
    free(entry->szDiskLocations);
    entry->szDiskLocations = text;

    Library lib;
    auto configSet = lib.Get<ConfigSetFn>("VEMOFlashCacheConfigSet", VEMO_HERE);
    if (!configSet) return -1;
    FLASH_CACHE_ENTRY one = *entry;
    // As in FlashCache_Create, a single unlinked entry is saved, and its texts remain the property
    // of the original.
    one.next = nullptr;
    if (configSet(&one) < 0) {
        VEMO_LOG("Fail to set cache config of [%s]", entry->szDevPath ? entry->szDevPath : "");
        return -1;
    }
    // This check has to come after the save; returning earlier would leave the stored health and
    // disk locations out of date.
    if (crashed) {
        VEMO_LOG("SSD cache crashed, skip loading");
        return -1;
    }

    char device[kDeviceSize] = "";
    // A first create word of 1 selects loading the existing cache by the entry's SSD path; any
    // other value leads to a new one.
    if (entry->createWord[0] == 1) {
        auto load = lib.Get<LoadFn>("VEMOFlashCacheLoad", VEMO_HERE);
        if (!load) return -1;
        if (load(entry->szSsdPath, under, device, sizeof device) < 0) {
            VEMO_LOG("Fail to load SSD cache");
            return -1;
        }
    } else {
        // The cache was never made: it is made again from the SSD space.
        const uint64_t size = entry->szDevPath ? flash_cache_size_get(ssd->szPath, entry->szDevPath) : 0;
        if (size == 0) {
            VEMO_LOG("Failed to get max cache size");
            return -1;
        }
        auto create = lib.Get<CreateFn>("VEMOFlashCacheCreate", VEMO_HERE);
        if (!create) return -1;
        FLASH_CACHE_CREATE request{};
        // The path comes from the SSD space just found by UUID, not from the entry, and the size
        // above was computed from that same path.
        request.szSsdPath = ssd->szPath;
        request.szDevice = under;
        request.ullSizeKiB = size;
        memcpy(request.createWord, entry->createWord, sizeof request.createWord);
        if (create(&request, device, sizeof device) < 0) {
            VEMO_LOG("Failed to create flashcache on [%s]", under);
            return -1;
        }
    }
    device[sizeof device - 1] = '\0';
    // szDevice is filled only once the cache is active, and needs room for kDeviceSize bytes. On
    // the failures after it was cleared it stays empty.
    memcpy(szDevice, device, sizeof device);
    return 0;
}
VEMO_GUARD_END(-1)
