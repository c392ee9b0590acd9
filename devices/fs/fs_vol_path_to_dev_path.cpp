// The device mounted at the volume that holds a path.
#include "vemo_fs_info.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "private/vemo_dir_fd.h"
#include "private/vemo_log.h"
#include "private/vemo_mounts.h"

namespace {

int CopyOut(const char *szText, char *szBuf, size_t cbBuf)
{
    size_t len = strlen(szText);
    if (len >= cbBuf) {
        VEMO_SET_ERR(VLIBERR_BUFFER_TOO_SMALL);
        return -1;
    }
    memcpy(szBuf, szText, len + 1);
    return 0;
}

}  // namespace

extern "C" int fs_vol_path_to_dev_path(const char *szVolPath, char *szDevPath, size_t cbDevPath)
{
    if (!szVolPath || !szDevPath || cbDevPath == 0) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    if (strncmp(szVolPath, "/dev/", 5) == 0) return CopyOut(szVolPath, szDevPath, cbDevPath);

    const std::string real = vemo::EntryRealPath(szVolPath);
    const char *szReal = real.c_str();
    if (real.empty()) {
        VEMO_SET_ERR(VLIBERR_STEP_FAILED);
        return -1;
    }
    std::vector<vemo::MountEntry> table;
    if (!vemo::ReadMountTable(table)) {
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }
    // The deepest /volume... mount point at or above the path (a mount
    // point holds a path only up to a '/', so /volume1 never holds
    // /volume10).
    const vemo::MountEntry *pMount = vemo::FindLongestMount(
        table, szReal, [](const vemo::MountEntry &e) { return e.dir.compare(0, 7, "/volume") == 0; });
    if (!pMount) {
        VEMO_SET_ERR(VLIBERR_NOT_VOLUME);
        return -1;
    }
    return CopyOut(pMount->device.c_str(), szDevPath, cbDevPath);
}
