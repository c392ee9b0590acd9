// raid_system_add: adds a disk's system partitions to the root and swap arrays.
#include "private/vemo_log.h"
#include "vemo_disk.h"
#include "vemo_disk_info.h"
#include "vemo_raid_array.h"

// Adds partition 1 to /dev/md0 first, then partition 2 to /dev/md1 if the disk is assigned to
// swap. There is no rollback: when the swap step fails, the call returns -1 with the root
// partition already added.
extern "C" int raid_system_add(const char *szDiskPath)
{
    if (!szDiskPath) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    char szPart[128];
    if (disk_device_partition_path_get(szDiskPath, 1, szPart, sizeof szPart) != 0 ||
        raid_add("/dev/md0", szPart) != 0) {
        VEMO_LOG("Failed to add %s into /dev/md0", szDiskPath);
        return -1;
    }
    // Both 0 and a negative answer skip the swap step, and the call still succeeds.
    if (disk_is_assigned_to_swap(szDiskPath) >= 1) {
        if (disk_device_partition_path_get(szDiskPath, 2, szPart, sizeof szPart) != 0 ||
            raid_add("/dev/md1", szPart) != 0) {
            VEMO_LOG("Failed to add %s into /dev/md1", szDiskPath);
            return -1;
        }
    }
    return 0;
}
