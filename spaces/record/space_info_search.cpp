// space_info_search: the first space of a list that a filter selects.
#include <stddef.h>

#include "private/vemo_log.h"
#include "vemo_space.h"

extern "C" int space_info_search(SPACE_INFO *pList, const SPACE_FILTER *pFilter, SPACE_INFO **ppFound)
{
    if (!pFilter) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    if (ppFound) *ppFound = nullptr;
    for (SPACE_INFO *space = pList; space; space = space->next) {
        if (space_filter_match(pFilter, space)) {
            if (ppFound) *ppFound = space;
            return 1;
        }
    }
    return 0;
}
