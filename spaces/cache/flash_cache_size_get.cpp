// flash_cache_size_get: the size of a new SSD cache, bounded by the cap of
// the box, both devices and the room main memory leaves.
#include <algorithm>

#include "private/vemo_guarded.h"
#include "vemo_flashcache_lib.h"
#include "vlibc_file.h"
#include "private/vemo_number.h"

namespace {

// The cap of the box in KiB, or UINT64_MAX when it sets none.
uint64_t CapKiB()
{
    char value[64] = "";
    uint64_t gib = 0;
    if (VLIBCFileGetKeyValue("/etc.defaults/vemoinfo.conf", "max_cache_gb", value, sizeof value, 0) <= 0 ||
        !vemo::ParseLeadingDecimal(value, UINT64_MAX >> 20, gib))
        return UINT64_MAX;
    return gib << 20;
}

}  // namespace

extern "C" uint64_t flash_cache_size_get(const char *szSsdPath, const char *szDevPath)
try {
    if (!VEMO_ARG_OK(NULL != szSsdPath, 0) || !VEMO_ARG_OK(NULL != szDevPath, 0)) return 0;
    uint64_t ssdBytes = 0, devBytes = 0;
    for (auto [path, size] : {std::pair{szSsdPath, &ssdBytes}, std::pair{szDevPath, &devBytes}}) {
        if (space_device_size_get(path, size) < 0) {
            VEMO_LOG_ERRSTATE("Failed to get size of [%s] ", path);
            return 0;
        }
    }
    uint64_t sizeKiB = std::min({CapKiB(), devBytes / 1024, ssdBytes / 1024});

    uint64_t room = 0;
    int allowed = 0;
    if (space_ssd_cache_size_evaluate(&room, &allowed) < 0) {
        VEMO_LOG("Fail to evaluate cache size");
        return sizeKiB;
    }
    if (room == 0) return 0;
    return std::min(sizeKiB, room / 1024);
}
VEMO_GUARD_END(0)
