// space_disk_data_partition_clean: deletes the data partitions of the disks
// of one plan element.
#include "private/vemo_log.h"
#include "vemo_partition.h"
#include "vemo_space_init.h"

// Cleans the disks of this one element and does not follow its next pointer. The first failure
// ends the walk, with the disks before it already cleaned; an element without a disk list
// succeeds.
extern "C" int space_disk_data_partition_clean(const SPACE_PARTITION *pElement)
{
    if (!pElement) {
        VEMO_LOG("Bad parameters");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    for (int i = 0; pElement->pDisks && i < pElement->pDisks->nItem; ++i) {
        const char *disk = VLIBCSzListGet(pElement->pDisks, i);
        VEMO_LOG("[Info] Clean data partition on %s", disk);
        if (partition_clean(disk, PARTITION_CLEAN_DATA) != 0) {
            VEMO_LOG("Failed to clean data partition of %s", disk);
            return -1;
        }
    }
    return 0;
}
