// raid_list_free: drops one owner of a shared RAID list; the last owner
// frees every node and record.
#include <stdlib.h>

#include "vemo_raid_array.h"

extern "C" void raid_list_free(RAID_LIST *pList)
{
    if (!pList) return;
    if (pList->holders > 1) {
        --pList->holders;
        return;
    }
    while (pList) {
        RAID_LIST *next = pList->next;
        raid_info_free(pList->pInfo);
        free(pList);
        pList = next;
    }
}
