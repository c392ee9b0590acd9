// space_snapshot_origin_create: puts the snapshot-origin layer on a space.
#include "private/vemo_log.h"
#include "vemo_snapshot_origin.h"
#include "vemo_vspace.h"

// Passes no configuration entry, so virtual_space_create looks one up itself. The resulting top
// device path is dropped; callers get just 0 or -1.
extern "C" int space_snapshot_origin_create(SPACE_INFO *pSpace)
{
    char top[VSPACE_DEVICE_SIZE] = "";
    if (virtual_space_create(pSpace, VSPACE_LAYER_SNAPSHOT_ORG, nullptr, top, sizeof(top)) != 0) {
        VEMO_LOG_ERRSTATE("failed to create snapshot-origin on [%s] ", pSpace ? pSpace->szReference : "");
        return -1;
    }
    return 0;
}
