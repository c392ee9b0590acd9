// space_disk_sys_partition_create: replaces every partition of a disk by the
// system partitions 1 and 2.
#include "private/vemo_log.h"
#include "vemo_partition.h"
#include "vemo_space_init.h"

// Clears the disk first and then creates the system partitions, so data partitions on it are lost
// too. Callers must be sure that the disk is not in use.
extern "C" int space_disk_sys_partition_create(const char *szDisk)
{
    if (!szDisk) {
        VEMO_LOG("Bad parameters");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    if (partition_clean(szDisk, PARTITION_CLEAN_ALL) != 0) {
        VEMO_LOG("Failed to clean all partition of %s, errno=0x%X", szDisk, VLIBCErrorStateCode());
        return -1;
    }
    // A failure here comes after the old partitions are gone, and nothing restores them.
    if (partition_create(szDisk, PARTITION_CREATE_SYSTEM, nullptr) != 0) {
        VEMO_LOG("Failed to create system partition of %s, errno=0x%X", szDisk, VLIBCErrorStateCode());
        return -1;
    }
    return 0;
}
