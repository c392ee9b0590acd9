/*
 * Tells whether an internal disk is in the swap disk list: 1 if it is, 0 if not, 2 if no list is
 * known and -1 on error. The temporary copy is asked first, and the configuration file only once
 * per process, after which the copy is refreshed from it. Disks in other containers give 0 without
 * a lookup.
 */
#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "private/vemo_log.h"
#include "vemo_swap_disks.h"
#include "vemo_disk_info.h"
#include "vlibc_file.h"
#include "vlibc_info.h"

namespace {

// Set by the first call of the process: only that call falls back to
// /etc/vemoinfo.conf when the /tmp copy is missing.
bool g_askedOnce = false;

}  // namespace

extern "C" int disk_is_assigned_to_swap(const char *szDiskPath)
{
    if (!szDiskPath) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    DISK_PATH_INFO info = {};
    if (disk_path_parse(szDiskPath, &info) != 0) {
        VEMO_LOG("Failed to parse disk %s topology", szDiskPath);
        return -1;
    }
    if (info.container != DISK_CONTAINER_INTERNAL) return 0;

    // Set only after the checks above, so a bad path or an external disk does not use up the one
    // fallback.
    const bool first = !g_askedOnce;
    g_askedOnce = true;
    char value[256] = "";
    bool known = false;
    if (VLIBCINFOGetKeyValFromTmp(DISK_SWAP_DISKS_KEY, value, sizeof value) == 0) {
        // A copy that is there but empty means no list is known, and the configuration file is not
        // consulted.
        known = value[0] != '\0';
    } else if (first) {
        int rc = VLIBCFileGetKeyValue(VLIBC_INFO_CONF, DISK_SWAP_DISKS_KEY, value, sizeof value, 0);
        if (rc < 0) {
            VEMO_LOG("Error happened when trying to get key %s from %s", DISK_SWAP_DISKS_KEY, VLIBC_INFO_CONF);
            return -1;
        }
        if (rc > 0) {
            known = true;
            VLIBCINFOCopyKeyValToTmp(DISK_SWAP_DISKS_KEY);
        }
    }
    if (!known) return 2;
    try {
        std::vector<std::string> items = vemo::swap::SplitItems(value);
        // A value was found but holds no items, such as separators alone, so it is an error rather
        // than "not assigned".
        if (items.empty()) {
            VEMO_LOG("Key token failed, %s", value);
            return -1;
        }
        const std::string idx = std::to_string(info.diskIdx);
        // Whole items are compared, so disk 1 is not found in a list that holds only 11.
        return std::find(items.begin(), items.end(), idx) != items.end() ? 1 : 0;
    } catch (const std::bad_alloc &) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return -1;
    }
}
