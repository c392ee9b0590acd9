// raid_disk_list_alloc: one zeroed member record.
#include <stdlib.h>

#include "private/vemo_log.h"
#include "vemo_raid_array.h"

// Zeroing leaves the next pointer null, so a new record is already a complete list of one.
extern "C" RAID_DISK *raid_disk_list_alloc(void)
{
    auto *p = static_cast<RAID_DISK *>(calloc(1, sizeof(RAID_DISK)));
    if (!p) VEMO_LOG("Failed to alloc disk list, errno = %m");
    return p;
}
