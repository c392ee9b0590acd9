// Frees a chain of chip handles.
#include "vemo_ebox.h"

#include <stdlib.h>

extern "C" void ebox_handle_free(EBOX_HANDLE *pHandle)
{
    while (pHandle) {
        EBOX_HANDLE *pNext = pHandle->pNext;
        free(pHandle);
        pHandle = pNext;
    }
}
