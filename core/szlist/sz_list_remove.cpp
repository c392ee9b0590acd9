// VLIBCSzListRemove: takes one item out; its text stays in the block.
#include <string.h>

#include "private/vemo_log.h"
#include "vemo_szlist_layout.h"

extern "C" const char *VLIBCSzListRemove(SzList *pList, int idx)
{
    if (!pList || idx < 0 || idx >= pList->nItem) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return nullptr;
    }
    const char *text = vemo::SzListTextAt(pList, idx);
    memmove(&pList->offItem[idx], &pList->offItem[idx + 1],
            sizeof(int32_t) * static_cast<size_t>(pList->nItem - idx - 1));
    pList->nItem--;
    pList->cbFree += 4;
    return text;
}
