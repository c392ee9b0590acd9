// VLIBCSzListCompact: drops the empty markers.
#include <vector>

#include "private/vemo_log.h"
#include "vemo_szlist_layout.h"

// Moves the offsets of the kept items down in their order and returns 4 bytes to cbFree for each
// dropped marker; the texts stay where they are.
extern "C" SzList *VLIBCSzListCompact(SzList *pList)
{
    if (!pList) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return nullptr;
    }
    int n = 0;
    for (int i = 0; i < pList->nItem; i++) {
        if (!vemo::SzListIsEmptyMarker(pList, i)) pList->offItem[n++] = pList->offItem[i];
    }
    pList->cbFree += 4 * (pList->nItem - n);
    pList->nItem = n;
    return pList;
}
