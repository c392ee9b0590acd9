// Frees a list of expansion-unit records.
#include "vemo_ebox.h"

#include <stdlib.h>

namespace {

// A chain of chip handles along pNext, the first one included.
void FreeChipChain(EBOX_HANDLE *pHandle)
{
    while (pHandle) {
        EBOX_HANDLE *pNext = pHandle->pNext;
        free(pHandle);
        pHandle = pNext;
    }
}

}  // namespace

extern "C" void ebox_host_info_free(EBOX_HOST_INFO *pList)
{
    while (pList) {
        EBOX_HOST_INFO *pNext = pList->pNext;
        VLIBCSzListFree(pList->pDiskList);
        FreeChipChain(pList->handle.pNext);
        free(pList);
        pList = pNext;
    }
}
