// space_raid_action_alloc: a new RAID action.
#include <stdlib.h>

#include "private/vemo_log.h"
#include "vemo_space_task.h"

// Returns a zero-filled action, so its next pointer is null and its md path empty, with an empty
// partition list attached. The caller owns both and releases them with space_raid_action_free; a
// half-built action is never returned.
extern "C" SPACE_RAID_ACTION *space_raid_action_alloc(void)
{
    SPACE_RAID_ACTION *action = static_cast<SPACE_RAID_ACTION *>(calloc(1, sizeof(SPACE_RAID_ACTION)));
    if (!action) {
        VEMO_LOG("Failed to alloc space building object, errno=%m");
        return NULL;
    }
    action->pPartitions = VLIBCSzListAlloc(128);
    if (!action->pPartitions) {
        VEMO_LOG("Failed to alloc space building device, errno=0x%X", VLIBCErrorStateCode());
        free(action);
        return NULL;
    }
    return action;
}
