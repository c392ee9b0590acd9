// raid_disk_count: the members whose state has a bit of the mask.
#include "private/vemo_log.h"
#include "vemo_raid_array.h"

extern "C" int raid_disk_count(const RAID_DISK *pList, int stateMask)
{
    if (!VEMO_ARG_OK(NULL != pList, 0)) return 0;
    int n = 0;
    for (; pList; pList = pList->next)
        if (pList->state & stateMask) ++n;
    return n;
}
