// space_partition_list_free: frees a plan with the disk lists of its
// elements.
#include <stdlib.h>

#include "vemo_space_init.h"

extern "C" void space_partition_list_free(SPACE_PARTITION *pList)
{
    while (pList) {
        SPACE_PARTITION *next = pList->next;
        VLIBCSzListFree(pList->pDisks);
        free(pList);
        pList = next;
    }
}
