// CheckTargetFolderSize: whether a service folder fits on another volume.
#include <stdio.h>

#include <cstdint>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_fs_info.h"
#include "vemo_service_data.h"

// Returns 1 when the folder does not fit, 0 when it does and -1 on bad parameters, so a caller
// must not read 1 as success.
extern "C" int CheckTargetFolderSize(const char *szFolder, const char *szDbFolder, const char *szOldVolume,
                                     const char *szNewVolume)
try {
    if (!szFolder || !szFolder[0] || !szOldVolume || !szOldVolume[0] || !szNewVolume || !szNewVolume[0]) {
        VEMO_LOG_RAW(LOG_ERR, "%s(%d) Bad parameters.", "CheckTargetFolderSize", __LINE__);
        return -1;
    }
    char szPath[1024];
    // The database folder is an optional middle part: "/volume1", "db" and "mail" give
    // "/volume1/db/mail", or "/volume1/mail" without it.
    if (szDbFolder && szDbFolder[0]) snprintf(szPath, sizeof szPath, "%s/%s/%s", szOldVolume, szDbFolder, szFolder);
    else snprintf(szPath, sizeof szPath, "%s/%s", szOldVolume, szFolder);
    const uint64_t need = fs_get_full_dir_size(szPath);
    const uint64_t avail = fs_get_fs_avail_size(szNewVolume);
    // An exact fit is accepted: need 100 with 100 available gives 0.
    return need > avail ? 1 : 0;
}
VEMO_GUARD_END(-1)
