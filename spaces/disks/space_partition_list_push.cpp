// space_partition_list_push: appends an element at the tail of a plan.
#include "private/vemo_log.h"
#include "vemo_space_init.h"

extern "C" int space_partition_list_push(SPACE_PARTITION **ppList, SPACE_PARTITION *pElement)
{
    if (!ppList || !pElement) {
        VEMO_LOG("Bad parameters");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    SPACE_PARTITION **tail = ppList;
    while (*tail) tail = &(*tail)->next;
    *tail = pElement;
    return 0;
}
