// raid_info_free: frees an array record with its members.
#include <stdlib.h>

#include "vemo_raid_array.h"

extern "C" void raid_info_free(RAID_INFO *pInfo)
{
    if (!pInfo) return;
    raid_disk_list_free(pInfo->pDisks);
    free(pInfo);
}
