// VLIBCSzListFind: an item equal by byte comparison.
#include "private/vemo_log.h"
#include "vemo_szlist_layout.h"

// Searches a strcmp-sorted list by its order, turning any negative result into -1, and scans an
// unsorted one; a case-sorted list is refused, as its order is not that of byte comparison.
extern "C" int VLIBCSzListFind(const SzList *pList, const char *szText)
{
    if (!pList || !szText || pList->sortType == SZLIST_SORT_CASE) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    if (pList->sortType == SZLIST_SORT_STRCMP) {
        int r = vemo::SzListSearch(pList, szText, SZLIST_SORT_STRCMP);
        return r >= 0 ? r : -1;
    }
    return vemo::SzListScan(pList, szText, SZLIST_SORT_STRCMP, pList->nItem);
}
