// space_split_from_list: unlinks one record from a space list.
#include <stddef.h>

#include "private/vemo_log.h"
#include "vemo_space_names.h"

// Walks the links rather than the nodes, so the head needs no special case. The record is matched
// by address and returned unfreed, or NULL when absent.
extern "C" SPACE_INFO *space_split_from_list(SPACE_INFO *pSpace, SPACE_INFO **ppList)
{
    if (!pSpace || !ppList) {
        VEMO_LOG("bad parameters");
        return NULL;
    }
    for (SPACE_INFO **link = ppList; *link; link = &(*link)->next) {
        if (*link != pSpace) continue;
        *link = pSpace->next;
        pSpace->next = NULL;
        return pSpace;
    }
    return NULL;
}
