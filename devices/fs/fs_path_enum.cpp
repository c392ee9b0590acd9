// The mount points of the mount table, optionally filtered.
#include "vemo_fs_info.h"

#include <string.h>

#include "private/vemo_log.h"
#include "private/vemo_mounts.h"

namespace {

// Both conditions must hold. The prefix is compared as plain text, not by component, so /volume1
// lets /volume10 through as well.
bool Passes(const FS_PATH_FILTER *pFilter, const vemo::MountEntry &e)
{
    if (!pFilter) return true;
    if (pFilter->szPathPrefix && e.dir.compare(0, strlen(pFilter->szPathPrefix), pFilter->szPathPrefix) != 0)
        return false;
    if (pFilter->rwFlags) {
        if (e.options.compare(0, 2, "ro") == 0) return (pFilter->rwFlags & FS_PATH_FILTER_RO) != 0;
        if (e.options.compare(0, 2, "rw") == 0) return (pFilter->rwFlags & FS_PATH_FILTER_RW) != 0;
        // With a read-write filter set, options that begin with neither word are rejected.
        return false;
    }
    return true;
}

}  // namespace

// Appends to the list the caller allocated and still owns on failure, when it may hold part of the
// mount points.
extern "C" int fs_path_enum(const FS_PATH_FILTER *pFilter, SzList **ppList)
{
    if (!ppList || !*ppList) {
        VEMO_LOG_PRI(LOG_DEBUG, "bad parameter");
        return -1;
    }
    std::vector<vemo::MountEntry> table;
    if (!vemo::ReadMountTable(table)) {
        VEMO_LOG_PRI(LOG_DEBUG, "Failed to open /proc/mounts, errno=%m");
        return -1;
    }
    for (const vemo::MountEntry &e : table) {
        if (!Passes(pFilter, e)) continue;
        if (VLIBCSzListPush(ppList, e.dir.c_str()) < 0) return -1;
    }
    return 0;
}
