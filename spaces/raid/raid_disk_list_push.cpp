// raid_disk_list_push: puts a member first in a member list.
#include "private/vemo_log.h"
#include "vemo_raid_array.h"
#include "vlibc_error.h"

extern "C" int raid_disk_list_push(RAID_DISK **ppList, RAID_DISK *pDisk)
{
    if (!ppList || !pDisk) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return -1;
    }
    pDisk->next = *ppList;
    *ppList = pDisk;
    return 0;
}
