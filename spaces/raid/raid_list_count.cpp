// raid_list_count: the number of records in a RAID list.
#include "private/vemo_log.h"
#include "vemo_raid_array.h"

extern "C" int raid_list_count(const RAID_LIST *pList)
{
    if (!VEMO_ARG_OK(NULL != pList, 0)) return -1;
    int n = 0;
    for (; pList; pList = pList->next)
        if (pList->pInfo) ++n;
    return n;
}
