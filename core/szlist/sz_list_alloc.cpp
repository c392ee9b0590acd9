// VLIBCSzListAlloc: a new empty list in one zeroed block.
#include <stdlib.h>

#include "private/vemo_log.h"
#include "vemo_szlist_layout.h"

extern "C" SzList *VLIBCSzListAlloc(int cbSize)
{
    int32_t cb = cbSize > SZLIST_MIN_SIZE ? cbSize : SZLIST_MIN_SIZE;
    SzList *pList = static_cast<SzList *>(calloc(1, static_cast<size_t>(cb)));
    if (!pList) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return nullptr;
    }
    vemo::SzListInitBlock(pList, cb);
    return pList;
}
