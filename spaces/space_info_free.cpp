// space_info_free: frees a list of spaces. Until the storage-space library
// is built no list carries shared volume-group or RAID records.
#include <stdlib.h>

#include "vemo_space.h"

extern "C" void space_info_free(SPACE_INFO *pList)
{
    while (pList) {
        SPACE_INFO *next = pList->next;
        free(pList);
        pList = next;
    }
}
