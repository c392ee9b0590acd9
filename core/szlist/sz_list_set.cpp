// VLIBCSzListSet: replaces the text of one item.
#include <string.h>

#include <string>

#include "private/vemo_log.h"
#include "vemo_szlist_layout.h"

// Writes the new text over the old one if it fits, else stores it in free space and points the
// item there. A sorted list is then sorted again, so the returned index can differ from idx.
extern "C" int VLIBCSzListSet(SzList **ppList, int idx, const char *szText)
{
    if (!ppList || !*ppList || !szText || idx < 0 || idx >= (*ppList)->nItem) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    SzList *pList = *ppList;
    std::string copy;
    if (vemo::SzListHolds(pList, szText)) {
        copy = szText;
        szText = copy.c_str();
    }
    size_t len = strlen(szText);
    char *old = reinterpret_cast<char *>(pList) + pList->offItem[idx];
    int32_t offText;
    // Room is judged by the current text, not by what was once there: after "xy" replaces "abc", a
    // new "abc" needs fresh space.
    if (len <= strlen(old)) {
        memcpy(old, szText, len + 1);
        offText = pList->offItem[idx];
    } else {
        if (len > INT32_MAX / 2) {
            VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
            return -1;
        }
        int64_t need = static_cast<int64_t>(len) + 1;
        if (vemo::SzListReserve(ppList, need) < 0) return -1;
        // Reserving may have replaced the block, so the pointer is read again before use.
        pList = *ppList;
        // Texts fill the block downward, so the new one ends where the free area ended.
        pList->offFree -= static_cast<int32_t>(need);
        memcpy(reinterpret_cast<char *>(pList) + pList->offFree, szText, len + 1);
        pList->offItem[idx] = pList->offFree;
        pList->cbFree -= static_cast<int32_t>(need);
        offText = pList->offFree;
    }
    if (pList->sortType != SZLIST_SORT_STRCMP && pList->sortType != SZLIST_SORT_CASE) return idx;

    vemo::SzListSortItems(pList, pList->sortType);
    // The item is told by its text's place in the block, which sorting keeps.
    for (int i = 0; i < pList->nItem; i++) {
        if (pList->offItem[i] == offText) return i;
    }
    return vemo::SzListSearch(pList, szText, pList->sortType);
}
