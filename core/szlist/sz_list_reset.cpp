// VLIBCSzListReset: empties a list and keeps its block.
#include "private/vemo_log.h"
#include "vemo_szlist_layout.h"

extern "C" SzList *VLIBCSzListReset(SzList *pList)
{
    if (!pList) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return nullptr;
    }
    int32_t sortType = pList->sortType;
    vemo::SzListInitBlock(pList, pList->cbTotal);
    pList->sortType = sortType;
    return pList;
}
