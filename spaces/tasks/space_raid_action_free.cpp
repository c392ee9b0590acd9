// space_raid_action_free: frees a list of RAID actions.
#include <stdlib.h>

#include "vemo_space_task.h"

extern "C" void space_raid_action_free(SPACE_RAID_ACTION *pList)
{
    while (pList) {
        SPACE_RAID_ACTION *next = pList->next;
        VLIBCSzListFree(pList->pPartitions);
        free(pList);
        pList = next;
    }
}
