// space_meta_push: appends a space meta record at the tail of a chain.
#include "private/vemo_log.h"
#include "vemo_space.h"
#include "vlibc_error.h"

extern "C" int space_meta_push(SPACE_META **ppList, SPACE_META *pMeta)
{
    if (!ppList || !pMeta) {
        VEMO_LOG("Bad parameters");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    pMeta->next = nullptr;
    SPACE_META **tail = ppList;
    while (*tail) tail = &(*tail)->next;
    *tail = pMeta;
    return 0;
}
