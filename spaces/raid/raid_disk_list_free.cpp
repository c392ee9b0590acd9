// raid_disk_list_free: frees every record of a member list.
#include <stdlib.h>

#include "vemo_raid_array.h"

extern "C" void raid_disk_list_free(RAID_DISK *pList)
{
    while (pList) {
        RAID_DISK *next = pList->next;
        free(pList);
        pList = next;
    }
}
