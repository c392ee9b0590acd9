// space_uuid_get: the UUID that names a space: the VG UUID of a pool, else
// the LV, RAID or partition beneath it.
#include <stdlib.h>
#include <string.h>

#include "private/vemo_log.h"
#include "vemo_lvm.h"
#include "vemo_raid_array.h"
#include "vemo_space.h"
#include "vlibc_error.h"

// Chooses the identifier by space type, then by device type, and returns a heap copy that the
// caller must free. It gives null when the VG, LV or array it needs is missing or cannot be read.
extern "C" char *space_uuid_get(const SPACE_INFO *pSpace)
{
    if (!VEMO_ARG_OK(NULL != pSpace, 0)) return nullptr;
    switch (pSpace->type) {
    case SPACE_TYPE_STORAGE_POOL:
        if (!pSpace->pVG) {
            VEMO_LOG("No VG of space %s", pSpace->szPath);
            return nullptr;
        }
        return strdup(pSpace->pVG->szUUID);
    case SPACE_TYPE_VOLUME:
    case SPACE_TYPE_ISCSI_LUN:
    case SPACE_TYPE_SSD_CACHE:
    case SPACE_TYPE_UNUSED:
        break;
    default:
        VEMO_LOG("Unknown space type: [%s]/[%d]", pSpace->szPath, pSpace->type);
        return nullptr;
    }
    // A BASIC space is named by its path; no UUID is read.
    if (pSpace->deviceType == SPACE_DEVICE_BASIC) return strdup(pSpace->szPath);
    // A path that differs from the device is taken as an LV; VHR goes this way even when the two
    // are equal.
    if (pSpace->deviceType == SPACE_DEVICE_VHR || strcmp(pSpace->szPath, pSpace->szDevice) != 0) {
        char uuid[256] = "";
        if (lvm_lv_uuid_get(pSpace->szPath, uuid, sizeof uuid) != 0) return nullptr;
        return strdup(uuid);
    }
    const RAID_LIST *first = pSpace->pRaidList;
    if (!first || !first->pInfo) {
        VEMO_LOG("No RAID of space %s", pSpace->szPath);
        return nullptr;
    }
    // Only the first array names the space, however many it has.
    return strdup(first->pInfo->szUUID);
}
