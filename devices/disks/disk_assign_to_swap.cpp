/*
 * Adds an internal disk to the swap disk list in the configuration file, or takes it out. The
 * public function checks the path and takes the lock, then AssignLocked reads the list, edits it
 * and writes it back. After a successful write the temporary copy, which disk_is_assigned_to_swap
 * asks first, is brought into line.
 */
#include <unistd.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "private/vemo_lock_bits.h"
#include "private/vemo_log.h"
#include "vemo_swap_disks.h"
#include "vemo_disk_info.h"
#include "vlibc_file.h"
#include "vlibc_info.h"
#include "vlibc_lock.h"

namespace {

// The caller must hold the vemoinfo lock: the list is read, changed and rewritten as a whole, so
// another writer in between would lose its change.
int AssignLocked(const DISK_PATH_INFO &info, int op)
{
    char value[256] = "";
    if (VLIBCFileGetKeyValue(VLIBC_INFO_CONF, DISK_SWAP_DISKS_KEY, value, sizeof value, 0) < 0) {
        VEMO_LOG("Error happened when trying to get key %s from %s", DISK_SWAP_DISKS_KEY, VLIBC_INFO_CONF);
        return -1;
    }
    std::vector<std::string> items = vemo::swap::SplitItems(value);
    const std::string idx = std::to_string(info.diskIdx);
    auto it = std::find(items.begin(), items.end(), idx);
    // Adding a disk already listed leaves the list as it is, while removal drops every duplicate.
    // With "1 3", adding 3 keeps "1 3" and removing 1 leaves "3".
    if (op == DISK_SWAP_ADD && it == items.end()) items.push_back(idx);
    if (op == DISK_SWAP_REMOVE) items.erase(std::remove(items.begin(), items.end(), idx), items.end());

    std::string joined;
    for (const std::string &item : items) joined += (joined.empty() ? "" : " ") + item;

    // An empty list is stored as no key at all, not as an empty value.
    if (!joined.empty()) {
        if (VLIBCFileSetKeyValue(VLIBC_INFO_CONF, DISK_SWAP_DISKS_KEY, joined.c_str(), VLIBC_INFO_PAIR_FORMAT) < 0) {
            VEMO_LOG("Error happened when trying to set key %s in %s", DISK_SWAP_DISKS_KEY, VLIBC_INFO_CONF);
            return -1;
        }
        // Copied only after the file was written, so a failed write leaves the old copy in place.
        VLIBCINFOCopyKeyValToTmp(DISK_SWAP_DISKS_KEY);
    } else {
        if (VLIBCFileRemoveKey(VLIBC_INFO_CONF, DISK_SWAP_DISKS_KEY) < 0) {
            VEMO_LOG("Error happened when trying to set key %s in %s", DISK_SWAP_DISKS_KEY, VLIBC_INFO_CONF);
            return -1;
        }
        // No list left: the copy must not keep answering with the old one.
        unlink(vemo::swap::kTmpCopy);
    }
    return 0;
}

}  // namespace

extern "C" int disk_assign_to_swap(const char *szDiskPath, int op)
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
    if (info.container != DISK_CONTAINER_INTERNAL) return -1;
    vemo::LockBits lock(FILE_LOCK_VEMOINFO, FILE_LOCK_EXCLUSIVE, 5);
    if (!lock.held()) return -1;
    // The strings and the vector may throw, and an exception must not leave a C function.
    try {
        return AssignLocked(info, op);
    } catch (const std::bad_alloc &) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return -1;
    }
}
