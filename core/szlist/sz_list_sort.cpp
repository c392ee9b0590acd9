// VLIBCSzListSort: sorts a list and records how later insertions keep it.
#include "private/vemo_log.h"
#include "vemo_szlist_layout.h"

extern "C" void VLIBCSzListSort(SzList *pList, int sortType)
{
    if (!pList || (sortType != SZLIST_UNSORTED && sortType != SZLIST_SORT_STRCMP && sortType != SZLIST_SORT_CASE)) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return;
    }
    // A list already kept in this order, or one only marked unsorted, is not
    // reordered; any other change of order sorts the items.
    if (sortType != SZLIST_UNSORTED && sortType != pList->sortType) {
        VLIBCSzListCompact(pList);
        vemo::SzListSortItems(pList, sortType);
    }
    pList->sortType = sortType;
}
