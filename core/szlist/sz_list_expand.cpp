// VLIBCSzListExpand: moves the items into a block of twice the size.
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "private/vemo_log.h"
#include "vemo_szlist_layout.h"

extern "C" SzList *VLIBCSzListExpand(SzList *pList)
{
    if (!pList) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return nullptr;
    }
    // Twice the size, and never less than the items and their texts need.
    int64_t need = SZLIST_HEADER_SIZE + 4 * static_cast<int64_t>(pList->nItem) + 1;
    for (int i = 0; i < pList->nItem; i++) {
        if (!vemo::SzListIsEmptyMarker(pList, i))
            need += static_cast<int64_t>(strlen(vemo::SzListTextAt(pList, i))) + 1;
    }
    int64_t cb = std::max(2 * static_cast<int64_t>(pList->cbTotal), need);
    SzList *pNew = cb <= INT32_MAX ? static_cast<SzList *>(calloc(1, static_cast<size_t>(cb))) : nullptr;
    if (!pNew) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return nullptr;
    }
    vemo::SzListInitBlock(pNew, static_cast<int32_t>(cb));
    pNew->nItem = pList->nItem;
    pNew->sortType = pList->sortType;
    char *base = reinterpret_cast<char *>(pNew);
    // Texts are packed again downward from the new end, in item order.
    for (int i = 0; i < pList->nItem; i++) {
        if (vemo::SzListIsEmptyMarker(pList, i)) {
            pNew->offItem[i] = pNew->offEmpty;
            continue;
        }
        const char *text = vemo::SzListTextAt(pList, i);
        size_t n = strlen(text) + 1;
        pNew->offFree -= static_cast<int32_t>(n);
        memcpy(base + pNew->offFree, text, n);
        pNew->offItem[i] = pNew->offFree;
    }
    pNew->cbFree = pNew->offFree - SZLIST_HEADER_SIZE - 4 * pNew->nItem;
    free(pList);
    return pNew;
}
