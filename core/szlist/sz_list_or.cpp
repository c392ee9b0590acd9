// VLIBCSzListOr: adds the texts of the second list that the first lacks.
#include <stdlib.h>

#include <memory>
#include <vector>

#include "private/vemo_log.h"
#include "vemo_szlist_layout.h"

namespace {

// Tells the two kept orders from the unsorted state.
bool IsSorted(int sortType) { return sortType == SZLIST_SORT_STRCMP || sortType == SZLIST_SORT_CASE; }

struct FreeList {
    void operator()(SzList *p) const { free(p); }
};

// The texts of a list other than its empty markers.
std::vector<const char *> Texts(const SzList *pList)
{
    // The pointers lead into the list's block, so they hold only while that block is neither moved
    // nor freed.
    std::vector<const char *> v;
    for (int i = 0; i < pList->nItem; i++) {
        if (!vemo::SzListIsEmptyMarker(pList, i)) v.push_back(vemo::SzListTextAt(pList, i));
    }
    return v;
}

// The union in a new list.
SzList *OrIntoNew(const SzList *pList1, const SzList *pList2)
{
    const int t1 = pList1->sortType;
    const int t2 = pList2->sortType;
    // The used bytes of both lists are added in 64 bits, since two int32 sizes can sum to more
    // than INT32_MAX.
    int64_t cb = static_cast<int64_t>(pList1->cbTotal - pList1->cbFree) + (pList2->cbTotal - pList2->cbFree);
    if (cb > INT32_MAX) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return nullptr;
    }
    std::unique_ptr<SzList, FreeList> result(VLIBCSzListAlloc(static_cast<int>(cb)));
    if (!result) return nullptr;
    // The owner releases the block during the insertion because growth may replace it, then takes
    // over the pointer that comes back.
    auto add = [&](const char *text) {
        SzList *p = result.release();
        int r = vemo::SzListInsertAt(&p, p->nItem, text);
        result.reset(p);
        return r >= 0;
    };
    const std::vector<const char *> a = Texts(pList1);
    const std::vector<const char *> b = Texts(pList2);

    // Merge of two lists in the same order; an equal pair is stored once, with the first list's
    // spelling, and both sides move on.
    if (IsSorted(t1) && IsSorted(t2)) {
        size_t i = 0, j = 0;
        while (i < a.size() && j < b.size()) {
            int r = vemo::SzListCompare(t1, a[i], b[j]);
            bool ok;
            if (r == 0) {
                ok = add(a[i++]);
                j++;
            } else if (r == 1) {
                ok = add(b[j++]);
            } else {
                ok = add(a[i++]);
            }
            if (!ok) return nullptr;
        }
        // At most one of the two lists still has items here.
        for (; i < a.size(); i++)
            if (!add(a[i])) return nullptr;
        for (; j < b.size(); j++)
            if (!add(b[j])) return nullptr;
        // This is the only branch that records a sort order in the new list.
        result->sortType = t1;
        vemo::SzListSortItems(result.get(), t1);
    } else if (IsSorted(t1)) {
        for (const char *s : a)
            if (!add(s)) return nullptr;
        for (const char *s : b) {
            // The scan covers the growing result, so repeats in the second list are added once:
            // {x} and {y, y} give {x, y}. Equality follows the first list's order.
            if (vemo::SzListScan(result.get(), s, t1, result->nItem) >= 0) continue;
            if (!add(s)) return nullptr;
        }
    } else if (IsSorted(t2)) {
        // The sorted list goes in first, so the result starts with the second list's items,
        // followed by those of the first that it lacks.
        for (const char *s : b)
            if (!add(s)) return nullptr;
        for (const char *s : a) {
            if (vemo::SzListSearch(pList2, s, t2) >= 0) continue;
            if (!add(s)) return nullptr;
        }
    } else {
        for (const char *s : a)
            if (!add(s)) return nullptr;
        for (const char *s : b) {
            // Only the first list is scanned, not the result, so repeats in the second list all go
            // in: {x} and {y, y} give {x, y, y}.
            if (vemo::SzListScan(pList1, s, SZLIST_SORT_STRCMP, pList1->nItem) >= 0) continue;
            if (!add(s)) return nullptr;
        }
    }
    return result.release();
}

// The union in the first list itself; *ppList1 follows the block.
SzList *OrInPlace(SzList **ppList1, const SzList *pList2)
{
    const int t1 = (*ppList1)->sortType;
    const int t2 = pList2->sortType;
    const std::vector<const char *> b = Texts(pList2);
    // Reads *ppList1 afresh on each call, because an insertion may have put another block there.
    auto append = [&](const char *text) { return vemo::SzListInsertAt(ppList1, (*ppList1)->nItem, text) >= 0; };

    if (IsSorted(t1) && IsSorted(t2)) {
        // The missing texts are gathered before any is appended: the search relies on the sorted
        // order, which an append at the end would break.
        std::vector<const char *> missing;
        for (const char *s : b) {
            if (vemo::SzListSearch(*ppList1, s, t1) < 0) missing.push_back(s);
        }
        for (const char *s : missing)
            if (!append(s)) return nullptr;
        vemo::SzListSortItems(*ppList1, t1);
    } else if (IsSorted(t1)) {
        for (const char *s : b) {
            // A scan is used rather than a search, because the appended tail is out of order until
            // the sort below. It also sees that tail, so {b, d} and {c, a, c} become b, d, c, a
            // and then a, b, c, d.
            if (vemo::SzListScan(*ppList1, s, t1, (*ppList1)->nItem) >= 0) continue;
            if (!append(s)) return nullptr;
        }
        vemo::SzListSortItems(*ppList1, t1);
    } else if (IsSorted(t2)) {
        SzList *pList1 = *ppList1;
        // Items the second list also holds are dropped from the first, then the whole second list
        // is appended: {c, a, x} and {a, c} give {x, a, c}. Empty markers keep their flag.
        std::vector<bool> keep(static_cast<size_t>(pList1->nItem), true);
        for (int i = 0; i < pList1->nItem; i++) {
            if (vemo::SzListIsEmptyMarker(pList1, i)) continue;
            if (vemo::SzListSearch(pList2, vemo::SzListTextAt(pList1, i), t2) >= 0)
                keep[static_cast<size_t>(i)] = false;
        }
        // pList1 is last used here; the appends that follow may replace the block.
        vemo::SzListKeepOnly(pList1, keep);
        for (const char *s : b)
            if (!append(s)) return nullptr;
    } else {
        // Nothing is appended until the scans are done, so repeats within the second list are all
        // added, as in OrIntoNew.
        const int n1 = (*ppList1)->nItem;
        std::vector<const char *> missing;
        for (const char *s : b) {
            if (vemo::SzListScan(*ppList1, s, SZLIST_SORT_STRCMP, n1) < 0) missing.push_back(s);
        }
        for (const char *s : missing)
            if (!append(s)) return nullptr;
    }
    return *ppList1;
}

}  // namespace

// Returns the union, or null on failure. With SZLIST_FLAG_NEW_LIST the first list is only read;
// otherwise it grows in place, and callers must go on with *ppList1, since its block may have been
// replaced.
extern "C" SzList *VLIBCSzListOr(SzList **ppList1, const SzList *pList2, int flags)
{
    if (!ppList1 || !*ppList1 || !pList2) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return nullptr;
    }
    const int t1 = (*ppList1)->sortType;
    const int t2 = pList2->sortType;
    // Both sorted branches compare with the first list's order alone, so the two orders must
    // agree.
    if (IsSorted(t1) && IsSorted(t2) && t1 != t2) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return nullptr;
    }
    // The second operand must stay where it is while the first one grows.
    std::unique_ptr<SzList, FreeList> own2;
    if (*ppList1 == pList2) {
        own2.reset(vemo::SzListDuplicate(pList2));
        if (!own2) return nullptr;
        pList2 = own2.get();
    }
    if (flags & SZLIST_FLAG_NEW_LIST) return OrIntoNew(*ppList1, pList2);
    return OrInPlace(ppList1, pList2);
}
