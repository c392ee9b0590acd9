// raid_disk_list_get: the members of an array from its md sysfs directory.
#include <glob.h>

#include <string>
#include <vector>

#include "private/vemo_log.h"
#include "vemo_raid_array.h"
#include "vemo_raid_sysfs.h"
#include "vlibc_error.h"

// Finds the array's "dev-*" folders in sysfs and puts a record for each in front of the caller's
// list.
extern "C" int raid_disk_list_get(const char *szMdPath, RAID_DISK **ppList)
{
    if (!VEMO_ARG_OK(NULL != szMdPath && NULL != ppList, 0)) return -1;
    const int md = vemo::raid::MdNumber(szMdPath);
    if (md < 0) {
        VEMO_LOG("invalide path %s, errno=%m", szMdPath);
        VEMO_SET_ERR(0xBE00);
        return -1;
    }
    const std::string pattern = "/sys/block/md" + std::to_string(md) + "/md/dev-*";
    std::vector<std::string> paths;
    const int rc = vemo::platform::MdSysfsGlob(pattern, paths);
    // An array without member folders is a success and leaves *ppList as it was.
    if (rc == GLOB_NOMATCH) return 0;
    if (rc != 0) {
        VEMO_LOG("failed to glob '%s', errno=%m", pattern.c_str());
        VEMO_SET_ERR(VLIBERR_UNEXPECTED);
        return -1;
    }
    // The list starts from the caller's pointer, so it must be null or a valid list on entry.
    // Members end up in the reverse of the order found.
    RAID_DISK *list = *ppList;
    for (const std::string &path : paths) {
        RAID_DISK *disk = nullptr;
        if (raid_disk_create(path.c_str(), &disk) != 0) {
            VEMO_LOG("Failed to create disk info from %s ,errno=0X%X", path.c_str(), VLIBCErrorStateCode());
            // An unreadable member is skipped, so a result of 0 can come with a shorter list.
            continue;
        }
        raid_disk_list_push(&list, disk);
    }
    *ppList = list;
    return 0;
}
