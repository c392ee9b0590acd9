// space_is_cross_ebox: whether disks are partly internal and partly in
// expansion units.
#include "private/vemo_log.h"
#include "vemo_space_task.h"

extern "C" int space_is_cross_ebox(SzList *pDisks)
{
    SPACE_DISK_CONTAINER result{};
    if (space_disk_list_container_type(pDisks, &result) != 0) {
        VEMO_LOG("Failed to get disk container type");
        return 0;
    }
    return result.containerType == SPACE_CONTAINER_MIXED ? 1 : 0;
}
