// space_info_push: appends a space record at the tail of a list.
#include <stddef.h>

#include "private/vemo_log.h"
#include "vemo_space.h"
#include "vlibc_error.h"

extern "C" int space_info_push(SPACE_INFO **ppList, SPACE_INFO *pSpace)
{
    if (!ppList || !pSpace) {
        VEMO_LOG("Bad parameters");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    pSpace->next = nullptr;
    SPACE_INFO **tail = ppList;
    while (*tail) tail = &(*tail)->next;
    *tail = pSpace;
    return 0;
}
