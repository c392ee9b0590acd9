// space_raid_action_push: adds a RAID action to a list: the first one is
// the head, every later one goes right after it.
#include "private/vemo_log.h"
#include "vemo_space_task.h"

extern "C" int space_raid_action_push(SPACE_RAID_ACTION **ppList, SPACE_RAID_ACTION *pAction)
{
    if (!ppList) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    if (!pAction) return 0;
    if (!*ppList) {
        pAction->next = nullptr;
        *ppList = pAction;
    } else {
        pAction->next = (*ppList)->next;
        (*ppList)->next = pAction;
    }
    return 0;
}
