// space_snapshot_origin_delete: takes the snapshot-origin layer off a space.
#include "private/vemo_log.h"
#include "vemo_snapshot_origin.h"
#include "vemo_vspace.h"

// Leaves the unloading and reloading of upper layers to virtual_space_delete and drops the top
// device path it returns; any failure becomes -1.
extern "C" int space_snapshot_origin_delete(SPACE_INFO *pSpace)
{
    char top[VSPACE_DEVICE_SIZE] = "";
    if (virtual_space_delete(pSpace, VSPACE_LAYER_SNAPSHOT_ORG, top, sizeof(top)) != 0) {
        VEMO_LOG_ERRSTATE("failed to delete snapshot_origin on [%s] ", pSpace ? pSpace->szReference : "");
        return -1;
    }
    return 0;
}
