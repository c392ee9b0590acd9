// raid_superblock_zero: wipes the md superblock of a device.
#include <string>
#include <vector>

#include "private/vemo_log.h"
#include "private/vemo_run.h"
#include "vemo_raid_array.h"

// Runs mdadm on one device and returns -1 for any nonzero result. Without its superblock the
// device can no longer be assembled into its old array, so it must be out of use by then.
extern "C" int raid_superblock_zero(const char *szDevPath)
{
    if (!szDevPath) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    if (vemo::RunCommand({"/sbin/mdadm", "--zero-superblock", szDevPath}) != 0) {
        VEMO_LOG("Failed to zero RAID superblock '%s'", szDevPath);
        return -1;
    }
    return 0;
}
