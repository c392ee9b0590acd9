// Frees a list of expansion-unit records.
#include "vemo_ebox.h"

#include <stdlib.h>

// Releases each record with its disk list and chained handles; the first handle is embedded, so
// freeing starts at handle.pNext.
extern "C" void ebox_host_info_free(EBOX_HOST_INFO *pList)
{
    while (pList) {
        EBOX_HOST_INFO *pNext = pList->pNext;
        VLIBCSzListFree(pList->pDiskList);
        ebox_handle_free(pList->handle.pNext);
        free(pList);
        pList = pNext;
    }
}
