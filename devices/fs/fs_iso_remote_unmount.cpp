// Unmounts the ISO, UDF and CIFS mounts at a path (and below it).
#include "vemo_fs_info.h"

#include <string.h>

#include <new>
#include <string>
#include <vector>

#include "private/vemo_log.h"
#include "private/vemo_mounts.h"
#include "private/vemo_run.h"

namespace {

// Types this call may unmount; other bits in a caller's mask are dropped.
constexpr int kUnmountableTypes = FS_TYPE_BIT(FS_TYPE_CIFS) | FS_TYPE_BIT(FS_TYPE_ISO9660) | FS_TYPE_BIT(FS_TYPE_UDF);

}  // namespace

// Collects the matching mount points first and then runs the unmount command for each, stopping at
// the first failure; mounts removed before it stay removed. Finding nothing to unmount is success.
static int IsoRemoteUnmount(const char *szPath, int fsMask, int blRecursive)
{
    if (!szPath) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    const int mask = fsMask & kUnmountableTypes;
    if (!mask) return 0;
    if (strlen(szPath) > 4094) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return -1;
    }
    std::string path(szPath);
    // Mount points carry no trailing slash; the size test keeps "/" itself.
    if (path.size() > 1 && path.back() == '/') path.pop_back();

    std::vector<vemo::MountEntry> table;
    if (!vemo::ReadMountTable(table)) {
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }
    std::vector<std::string> targets;
    for (const vemo::MountEntry &e : table) {
        // An unknown type name gives 0 and is passed over.
        if (!(fs_type_name_to_bit(e.type.c_str()) & mask)) continue;
        // Only the value 1 takes in the mounts below; any other asks for an exact match and takes
        // the first.
        if (blRecursive == 1) {
            if (vemo::PathIsAtOrBelow(e.dir, path)) targets.push_back(e.dir);
        } else if (e.dir == path) {
            targets.push_back(e.dir);
            break;
        }
    }
    for (const std::string &dir : targets) {
        int status = vemo::RunCommand({"/usr/vemo/bin/vemomount", "--remove", dir});
        if (status != 0) {
            VEMO_SET_ERR(VLIBERR_STEP_FAILED);
            VEMO_LOG_ERRSTATE("Fail to umount %s", dir.c_str());
            return -1;
        }
    }
    return 0;
}

// Keeps bad_alloc from the strings and vectors from crossing the C interface.
extern "C" int fs_iso_remote_unmount(const char *szPath, int fsMask, int blRecursive)
{
    try {
        return IsoRemoteUnmount(szPath, fsMask, blRecursive);
    } catch (const std::bad_alloc &) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return -1;
    }
}
