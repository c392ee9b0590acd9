// space_partition_dump_2_list: the device paths a plan makes, element by
// element and disk by disk.
#include <string.h>

#include "private/vemo_log.h"
#include "vemo_disk.h"
#include "vemo_space_init.h"

// Walks the plan in order and pushes one path per disk of each element: the disk path itself when
// partNo is -1, else the path of that partition. An empty plan, or an element without a disk list,
// adds nothing and is no error. The first failure ends the walk with -1, and paths pushed before
// it stay in the caller's list.
extern "C" int space_partition_dump_2_list(const SPACE_PARTITION *pPlan, SzList **ppList)
{
    // The list has to exist already; only its content is added to here.
    if (!VEMO_ARG_OK(NULL != ppList && NULL != *ppList, 0)) return -1;
    for (const SPACE_PARTITION *e = pPlan; e; e = e->next) {
        for (int i = 0; e->pDisks && i < e->pDisks->nItem; ++i) {
            const char *disk = VLIBCSzListGet(e->pDisks, i);
            char path[16] = "";
            if (e->partNo == -1) {
                // The buffer takes 15 characters and the terminator, so this check must come
                // before strcpy: "/dev/sda" (8) fits, a path of 16 is refused.
                if (strlen(disk) >= sizeof path) {
                    VEMO_LOG("Bad disk path: %s", disk);
                    VEMO_SET_ERR(VLIBERR_BUFFER_TOO_SMALL);
                    return -1;
                }
                strcpy(path, disk);
            } else if (disk_device_partition_path_get(disk, e->partNo, path, sizeof path) != 0) {
                VEMO_LOG("Failed to get partition %d of %s", e->partNo, disk);
                return -1;
            }
            if (VLIBCSzListPush(ppList, path) < 0) return -1;
        }
    }
    return 0;
}
