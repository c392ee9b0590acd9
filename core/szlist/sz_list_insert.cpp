// VLIBCSzListInsert: stores a copy of a text at an index, or at its sorted
// place in a sorted list.
#include <string>

#include "private/vemo_log.h"
#include "vemo_szlist_layout.h"

extern "C" int VLIBCSzListInsert(SzList **ppList, int idx, const char *szText)
{
    if (!ppList || !*ppList || !szText || idx < 0) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    SzList *pList = *ppList;
    // A text taken from this very list would be freed when the block grows.
    std::string copy;
    if (vemo::SzListHolds(pList, szText)) {
        copy = szText;
        szText = copy.c_str();
    }
    if (pList->sortType == SZLIST_SORT_STRCMP || pList->sortType == SZLIST_SORT_CASE) {
        int r = vemo::SzListSearch(pList, szText, pList->sortType);
        idx = r >= 0 ? r : ~r;
    }
    return vemo::SzListInsertAt(ppList, idx, szText);
}
