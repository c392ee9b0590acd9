// space_vg_path_unused_get: VG paths that no device and no space uses.
#include <glob.h>
#include <stdio.h>
#include <unistd.h>

#include <string>

#include "vemo_by_name_allowed.h"
#include "private/vemo_guarded.h"
#include "vemo_space_names.h"

namespace {

// Globs for "/dev/mapper/vgN-*". The hyphen ends the number, so 1 matches "vg1-x" but not
// "vg10-x". A glob error counts as no match.
bool DeviceMapperNodes(int number)
{
    const std::string pattern = "/dev/mapper/vg" + std::to_string(number) + "-*";
    glob_t g{};
    const bool found = glob(pattern.c_str(), 0, nullptr, &g) == 0 && g.gl_pathc > 0;
    globfree(&g);
    return found;
}

}  // namespace

// Appends up to n paths to a list the caller must already have made, trying numbers upward from
// start. Numbers in use don't count towards n: with start 1, n 2 and only vg1 in use, it adds
// /dev/vg2 and /dev/vg3.
extern "C" int space_vg_path_unused_get(int start, int n, SzList **ppList)
try {
    if (!ppList || !*ppList) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    SPACE_INFO *spaces = NULL;
    bool enumerated = false;
    int appended = 0;
    for (int number = start; appended < n && number >= start; ++number) {
        const std::string path = "/dev/vg" + std::to_string(number);
        struct stat st;
        // These device checks come first, so the spaces are not enumerated while every number
        // tried still has a node.
        if (vemo::spaces::DeviceStat(path.c_str(), &st) == 0 || DeviceMapperNodes(number)) continue;
        if (!enumerated) {
            // Set before the call, so a failed or empty enumeration is not repeated for later
            // numbers.
            enumerated = true;
            if (space_info_enum_by_type(SPACE_TYPE_VOLUME | SPACE_TYPE_ISCSI_LUN | SPACE_TYPE_STORAGE_POOL, &spaces) <
                0) {
                VEMO_LOG("Failed to enum pool info");
                spaces = NULL;
            }
        }
        SPACE_FILTER byPath{};
        byPath.szPath = path.c_str();
        int rc = space_info_search(spaces, &byPath, NULL);
        if (rc < 0) VEMO_LOG("Failed to search specified space path: %s", path.c_str());
        if (rc == 1) continue;
        // A second search, since a space may hold this path as its device rather than its space
        // path.
        SPACE_FILTER byDevice{};
        byDevice.szDevice = path.c_str();
        rc = space_info_search(spaces, &byDevice, NULL);
        if (rc < 0) VEMO_LOG("Failed to search specified pool path: %s", path.c_str());
        if (rc == 1) continue;
        if (VLIBCSzListPush(ppList, path.c_str()) < 0) break;
        ++appended;
    }
    space_info_free(spaces);
    return 0;
}
VEMO_GUARD_END(-1)
