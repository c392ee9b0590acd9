// raid_info_alloc: a zeroed array record.
#include <stdlib.h>

#include "private/vemo_log.h"
#include "vemo_raid_array.h"

// Zeroing leaves the member list null, so raid_info_free can take a record that was never filled.
extern "C" RAID_INFO *raid_info_alloc(void)
{
    auto *p = static_cast<RAID_INFO *>(calloc(1, sizeof(RAID_INFO)));
    if (!p) VEMO_LOG("Failed to alloc node name, errno=%m");
    return p;
}
