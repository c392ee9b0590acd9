// VEMODDNSSectionListFree: frees a DDNS section list.
#include <stdlib.h>

#include "vemo_ddns.h"

extern "C" void VEMODDNSSectionListFree(VEMO_DDNS_SECTION *pList)
{
    while (pList) {
        VEMO_DDNS_SECTION *pNext = pList->pNext;
        free(pList);
        pList = pNext;
    }
}
