// space_meta_free: frees a chain of space meta records.
#include <stdlib.h>

#include "vemo_space.h"

extern "C" void space_meta_free(SPACE_META *pList)
{
    while (pList) {
        SPACE_META *next = pList->next;
        free(pList);
        pList = next;
    }
}
