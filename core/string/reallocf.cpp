// VLIBCReallocf: realloc that never leaks the old block.
#include <stdlib.h>

#include "vlibc_string.h"

extern "C" void *VLIBCReallocf(void *pData, size_t cbNew)
{
    if (cbNew == 0) {
        free(pData);
        return nullptr;
    }
    if (!pData) return malloc(cbNew);
    void *p = realloc(pData, cbNew);
    if (!p) free(pData);
    return p;
}
