// VLIBCSzListAnd: the items of the first list that the second list holds.
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <vector>

#include "private/vemo_log.h"
#include "vemo_szlist_layout.h"

namespace {

// An unsorted list answers false, so the branches below choose between a walk that relies on order
// and a plain scan.
bool IsSorted(int sortType) { return sortType == SZLIST_SORT_STRCMP || sortType == SZLIST_SORT_CASE; }

// Frees with free() because a list is one calloc block.
struct FreeList {
    void operator()(SzList *p) const { free(p); }
};

}  // namespace

// With SZLIST_FLAG_NEW_LIST the matches go into a new list and the first list is left as it is;
// otherwise the first list is compacted, its matches are flagged in keep, and the rest is dropped
// at the end. The sort types of the two lists choose how matches are looked up.
extern "C" SzList *VLIBCSzListAnd(SzList *pList1, const SzList *pList2, int flags)
{
    if (!pList1 || !pList2) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return nullptr;
    }
    const int t1 = pList1->sortType;
    const int t2 = pList2->sortType;
    // The merge walk needs one comparison that fits both lists, so two different sort orders are
    // refused.
    if (IsSorted(t1) && IsSorted(t2) && t1 != t2) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return nullptr;
    }
    const bool toNew = (flags & SZLIST_FLAG_NEW_LIST) != 0;

    // The second operand must stay as it is while the first one changes.
    std::unique_ptr<SzList, FreeList> own2;
    if (pList1 == pList2) {
        own2.reset(vemo::SzListDuplicate(pList2));
        if (!own2) return nullptr;
        pList2 = own2.get();
    }

    std::unique_ptr<SzList, FreeList> result;
    if (toNew) {
        result.reset(VLIBCSzListAlloc(pList1->cbTotal - pList1->cbFree));
        if (!result) return nullptr;
    } else {
        // Compacting comes before n1 is read, so the indexes in keep are those of the compacted
        // list.
        VLIBCSzListCompact(pList1);
    }
    // Inserting may replace the block, so the owner lets go of the pointer first and takes back
    // whatever p holds afterwards, also when the insertion failed.
    auto add = [&](const char *text) {
        SzList *p = result.release();
        int r = vemo::SzListInsertAt(&p, p->nItem, text);
        result.reset(p);
        return r >= 0;
    };

    const int n1 = pList1->nItem;
    const int n2 = pList2->nItem;
    std::vector<bool> keep(static_cast<size_t>(n1), false);

    if (IsSorted(t1) && IsSorted(t2)) {
        // One merge walk; every item of the first list equal to the current
        // item of the second is kept.
        int i = 0, j = 0;
        while (i < n1 && j < n2) {
            if (vemo::SzListIsEmptyMarker(pList1, i)) {
                i++;
                continue;
            }
            int r = vemo::SzListCompare(t1, vemo::SzListTextAt(pList1, i), vemo::SzListTextAt(pList2, j));
            if (r == 0) {
                keep[static_cast<size_t>(i)] = true;
                if (toNew && !add(vemo::SzListTextAt(pList2, j))) return nullptr;
                // Only i moves on, so repeats in the first list all match: {a, a} and {a} keep
                // both.
                i++;
            } else if (r == 1) {
                // A result of 1 means the first list's item sorts after the second's, so the
                // second list has to catch up.
                j++;
            } else {
                i++;
            }
        }
        if (toNew) result->sortType = t1;
    } else if (IsSorted(t2)) {
        for (int i = 0; i < n1; i++) {
            if (vemo::SzListIsEmptyMarker(pList1, i)) continue;
            int j = vemo::SzListSearch(pList2, vemo::SzListTextAt(pList1, i), t2);
            if (j < 0) continue;
            keep[static_cast<size_t>(i)] = true;
            // The new list takes the second list's spelling, which can differ from the first's
            // under SZLIST_SORT_CASE.
            if (toNew && !add(vemo::SzListTextAt(pList2, j))) return nullptr;
        }
    } else {
        for (int i = 0; i < n1; i++) {
            if (vemo::SzListIsEmptyMarker(pList1, i)) continue;
            const char *a = vemo::SzListTextAt(pList1, i);
            for (int j = 0; j < n2; j++) {
                if (vemo::SzListIsEmptyMarker(pList2, j)) continue;
                if (strcmp(a, vemo::SzListTextAt(pList2, j)) != 0) continue;
                keep[static_cast<size_t>(i)] = true;
                // In place one match settles the item, while a new list gets one copy for each
                // match: {a} and {a, a} give {a} in place but {a, a} as a new list.
                if (!toNew) break;
                if (!add(vemo::SzListTextAt(pList2, j))) return nullptr;
            }
        }
    }

    if (toNew) return result.release();
    vemo::SzListKeepOnly(pList1, keep);
    return pList1;
}
