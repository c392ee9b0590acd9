// Helpers shared by the SzList operations: block set-up, comparison,
// searches, growth, raw insertion, sorting and the packed image.
#include "vemo_szlist_layout.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <new>
#include <utility>

#include "private/vemo_log.h"
#include "vemo_unicode.h"
#include "vlibc_unicode.h"

namespace vemo {

void SzListInitBlock(SzList *pList, int32_t cb)
{
    pList->cbTotal = cb;
    pList->nItem = 0;
    pList->cbFree = cb - SZLIST_HEADER_SIZE;
    pList->sortType = SZLIST_UNSORTED;
    pList->offFree = cb;
    pList->offEmpty = cb - 1;
    reinterpret_cast<char *>(pList)[cb - 1] = '\0';
}

int SzListCompare(int sortType, const char *a, const char *b)
{
    if (sortType == SZLIST_SORT_CASE) return VLIBCUnicodeUTF8StrCaseCmp(a, b);
    int r = strcmp(a, b);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

namespace {

// What the caseless searches compare items with: the text sought, folded
// once, and what the tables make of it.
struct Sought {
    const UCollator *coll = nullptr;
    const LatinCaseTable *latin = nullptr;
    const WideCaseTable *wide = nullptr;
    const char *text = nullptr;
    int latinKind = LatinCaseTable::kUnusable;
    CaseFold fold;

    // False when the text cannot be folded (or there is no collator).
    bool Take(const char *szText)
    {
        text = szText;
        coll = VLIBCUnicodeOpenCollator();
        if (!coll || !fold.Fold(szText)) return false;
        latin = LatinCaseTableOf(coll);
        latinKind = latin ? latin->Kind(szText) : LatinCaseTable::kUnusable;
        // Items of ASCII and Latin-1 alone are the Latin table's (when the
        // text is too); those of other scripts are compared by their
        // weights where the wide table stands for the text.
        wide = WideCaseTableOf(coll);
        if (wide && !wide->Usable(szText)) wide = nullptr;
        return true;
    }

    // An item against the text: from their bytes where a table can tell,
    // else through the item's fold. -1, 0 or 1; 2 when the item cannot be
    // folded.
    int Compare(const char *szItem, CaseFold &item) const
    {
        if (latin) {
            const int r = latin->Compare(szItem, text, latinKind);
            if (r != 2) return r;
        }
        if (wide) {
            const int r = wide->Compare(szItem, text);
            if (r != 2) return r;
        }
        if (!item.Fold(szItem)) return 2;
        return CaseFoldCompare(coll, item, fold);
    }
};

// The caseless halving search: the text is folded once, each item as the
// search reaches it; a text that cannot be folded ends the search as a
// failed comparison does.
int CaseSearch(const SzList *pList, const char *szText)
{
    int lo = 0;
    int hi = pList->nItem - 1;
    if (lo > hi) return ~lo;
    Sought wanted;
    CaseFold item;
    if (!wanted.Take(szText)) return ~lo;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int r = wanted.Compare(SzListTextAt(pList, mid), item);
        if (r == 2) break;
        if (r == 0) return mid;
        if (r < 0) lo = mid + 1;
        else hi = mid - 1;
    }
    return ~lo;
}

int CaseScan(const SzList *pList, const char *szText, int nLimit)
{
    if (nLimit <= 0) return -1;
    Sought wanted;
    CaseFold item;
    if (!wanted.Take(szText)) return -1;
    for (int i = 0; i < nLimit; i++) {
        if (SzListIsEmptyMarker(pList, i)) continue;
        if (wanted.Compare(SzListTextAt(pList, i), item) == 0) return i;
    }
    return -1;
}

}  // namespace

int SzListSearch(const SzList *pList, const char *szText, int sortType)
{
    if (sortType == SZLIST_SORT_CASE) return CaseSearch(pList, szText);
    int lo = 0;
    int hi = pList->nItem - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int r = SzListCompare(sortType, SzListTextAt(pList, mid), szText);
        if (r == 0) return mid;
        if (r < 0) lo = mid + 1;
        else hi = mid - 1;
    }
    return ~lo;
}

int SzListScan(const SzList *pList, const char *szText, int sortType, int nLimit)
{
    if (nLimit > pList->nItem) nLimit = pList->nItem;
    if (sortType == SZLIST_SORT_CASE) return CaseScan(pList, szText, nLimit);
    for (int i = 0; i < nLimit; i++) {
        if (SzListIsEmptyMarker(pList, i)) continue;
        if (SzListCompare(sortType, SzListTextAt(pList, i), szText) == 0) return i;
    }
    return -1;
}

int SzListReserve(SzList **ppList, int64_t cbNeed)
{
    while ((*ppList)->cbFree < cbNeed) {
        SzList *grown = VLIBCSzListExpand(*ppList);
        if (!grown) return -1;
        *ppList = grown;
    }
    return 0;
}

int SzListInsertAt(SzList **ppList, int idx, const char *szText)
{
    size_t len = strlen(szText);
    SzList *pList = *ppList;
    int64_t gap = idx > pList->nItem ? static_cast<int64_t>(idx) - pList->nItem : 0;
    if (len > INT32_MAX / 2) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return -1;
    }
    int64_t need = static_cast<int64_t>(len) + 1 + 4 + 4 * gap;
    if (SzListReserve(ppList, need) < 0) return -1;
    pList = *ppList;

    pList->offFree -= static_cast<int32_t>(len + 1);
    memcpy(reinterpret_cast<char *>(pList) + pList->offFree, szText, len + 1);
    if (idx <= pList->nItem) {
        memmove(&pList->offItem[idx + 1], &pList->offItem[idx],
                sizeof(int32_t) * static_cast<size_t>(pList->nItem - idx));
        pList->nItem++;
    } else {
        for (int i = pList->nItem; i < idx; i++) pList->offItem[i] = pList->offEmpty;
        pList->nItem = idx + 1;
    }
    pList->offItem[idx] = pList->offFree;
    pList->cbFree -= static_cast<int32_t>(need);
    return idx;
}

namespace {

struct SortContext {
    const SzList *list;
    int sortType;
};

int CompareItems(const void *a, const void *b, void *ctx)
{
    const SortContext *c = static_cast<const SortContext *>(ctx);
    const char *base = reinterpret_cast<const char *>(c->list);
    const char *ta = base + *static_cast<const int32_t *>(a);
    const char *tb = base + *static_cast<const int32_t *>(b);
    return SzListCompare(c->sortType, ta, tb);
}

uint32_t LoadLE32(const unsigned char *p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void StoreLE32(unsigned char *p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

int32_t FieldAt(const unsigned char *img, size_t off) { return static_cast<int32_t>(LoadLE32(img + off)); }

}  // namespace

namespace {

// An item with its collation key in the key arena (keyAt < 0: its text
// could not be folded, and every comparison with it fails).
struct Keyed {
    int32_t off;
    int64_t keyAt;
};

// The merge sort of the C library's qsort (halves of n / 2 and n - n / 2,
// the left item taken unless the comparison says greater), so that the
// items come out exactly as qsort with the caseless comparison left them:
// equal texts keep their order, and a text that fails every comparison
// lands where qsort put it. takeLeft(a, b) is "compare(a, b) <= 0".
template <typename T, typename TakeLeft>
void MergeSort(T *b, size_t n, T *tmp, const TakeLeft &takeLeft)
{
    if (n <= 1) return;
    size_t n1 = n / 2;
    size_t n2 = n - n1;
    T *b1 = b;
    T *b2 = b + n1;
    MergeSort(b1, n1, tmp, takeLeft);
    MergeSort(b2, n2, tmp, takeLeft);
    T *out = tmp;
    while (n1 > 0 && n2 > 0) {
        if (takeLeft(*b1, *b2)) {
            *out++ = *b1++;
            n1--;
        } else {
            *out++ = *b2++;
            n2--;
        }
    }
    while (n1 > 0) {
        *out++ = *b1++;
        n1--;
    }
    std::copy(tmp, out, b);
}

// Sorts by the caseless comparison with each text folded once: the
// collator's sort keys order the items as the collator compares their
// folded texts. False when the keys cannot be made (out of memory).
bool CaseSortItems(SzList *pList)
{
    const size_t n = static_cast<size_t>(pList->nItem);
    std::vector<Keyed> items, tmp;
    std::vector<uint8_t> keys;
    try {
        items.resize(n);
        tmp.resize(n);
        keys.reserve(32 * n);
    } catch (const std::bad_alloc &) {
        return false;
    }
    UCollator *coll = VLIBCUnicodeOpenCollator();
    CaseFold text;
    for (size_t i = 0; i < n; i++) {
        items[i].off = pList->offItem[i];
        items[i].keyAt = -1;
        if (!coll || !text.Fold(SzListTextAt(pList, static_cast<int>(i)))) continue;
        const size_t at = keys.size();
        int32_t room = 64;
        for (;;) {
            try {
                keys.resize(at + static_cast<size_t>(room));
            } catch (const std::bad_alloc &) {
                return false;
            }
            const int32_t need = ucol_getSortKey(coll, text.Text(), text.Length(), &keys[at], room);
            if (need <= 0) return false;  // qsort with the comparison then
            if (need <= room) {
                keys.resize(at + static_cast<size_t>(need));
                items[i].keyAt = static_cast<int64_t>(at);
                break;
            }
            room = need;
        }
    }
    const uint8_t *arena = keys.data();
    MergeSort(items.data(), n, tmp.data(), [arena](const Keyed &a, const Keyed &b) {
        if (a.keyAt < 0 || b.keyAt < 0) return true;
        return strcmp(reinterpret_cast<const char *>(arena + a.keyAt),
                      reinterpret_cast<const char *>(arena + b.keyAt)) <= 0;
    });
    for (size_t i = 0; i < n; i++) pList->offItem[i] = items[i].off;
    return true;
}

}  // namespace

void SzListSortItems(SzList *pList, int sortType)
{
    if (sortType == SZLIST_SORT_CASE && CaseSortItems(pList)) return;
    SortContext ctx{pList, sortType};
    qsort_r(pList->offItem, static_cast<size_t>(pList->nItem), sizeof(int32_t), CompareItems, &ctx);
}

void SzListKeepOnly(SzList *pList, const std::vector<bool> &keep)
{
    int n = 0;
    for (int i = 0; i < pList->nItem; i++) {
        if (keep[i]) pList->offItem[n++] = pList->offItem[i];
    }
    pList->cbFree += 4 * (pList->nItem - n);
    pList->nItem = n;
}

SzList *SzListDuplicate(const SzList *pList)
{
    SzList *pCopy = static_cast<SzList *>(malloc(static_cast<size_t>(pList->cbTotal)));
    if (!pCopy) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return nullptr;
    }
    memcpy(pCopy, pList, static_cast<size_t>(pList->cbTotal));
    return pCopy;
}

bool SzListImageCheck(const void *img, size_t len)
{
    const unsigned char *p = static_cast<const unsigned char *>(img);
    if (!p || len < SZLIST_HEADER_SIZE + 1 || len > INT32_MAX) return false;
    int64_t cbTotal = FieldAt(p, 0);
    int64_t nItem = FieldAt(p, 4);
    int64_t sortType = FieldAt(p, 12);
    int64_t offFree = FieldAt(p, 16);
    int64_t offEmpty = FieldAt(p, 20);
    if (cbTotal != static_cast<int64_t>(len)) return false;
    if (nItem < 0 || SZLIST_HEADER_SIZE + 4 * nItem > offFree || offFree > cbTotal) return false;
    if (offEmpty != cbTotal - 1 || p[offEmpty] != 0) return false;
    if (sortType != SZLIST_UNSORTED && sortType != SZLIST_SORT_STRCMP && sortType != SZLIST_SORT_CASE) return false;
    // Every text lies in the text area and ends with a NUL there; no two
    // items share a byte of text (empty markers all name the last NUL, which
    // also ends the first text stored).
    // Growth copies each item's text once, so shared texts would not fit.
    std::vector<std::pair<int64_t, int64_t>> spans;
    spans.reserve(static_cast<size_t>(nItem));
    for (int64_t i = 0; i < nItem; i++) {
        int64_t off = FieldAt(p, static_cast<size_t>(SZLIST_HEADER_SIZE + 4 * i));
        if (off < offFree || off > offEmpty) return false;
        if (off == offEmpty) continue;
        // The first text stored ends with the block's last NUL.
        const void *nul = memchr(p + off, 0, static_cast<size_t>(offEmpty - off + 1));
        if (!nul) return false;
        spans.emplace_back(off, static_cast<const unsigned char *>(nul) - p);
    }
    std::sort(spans.begin(), spans.end());
    for (size_t i = 1; i < spans.size(); i++) {
        if (spans[i].first <= spans[i - 1].second) return false;
    }
    return true;
}

void SzListImageWrite(const SzList *pList, void *out)
{
    unsigned char *p = static_cast<unsigned char *>(out);
    memcpy(p, pList, static_cast<size_t>(pList->cbTotal));
    StoreLE32(p + 0, static_cast<uint32_t>(pList->cbTotal));
    StoreLE32(p + 4, static_cast<uint32_t>(pList->nItem));
    StoreLE32(p + 8, static_cast<uint32_t>(pList->cbFree));
    StoreLE32(p + 12, static_cast<uint32_t>(pList->sortType));
    StoreLE32(p + 16, static_cast<uint32_t>(pList->offFree));
    StoreLE32(p + 20, static_cast<uint32_t>(pList->offEmpty));
    for (int i = 0; i < pList->nItem; i++)
        StoreLE32(p + SZLIST_HEADER_SIZE + 4 * i, static_cast<uint32_t>(pList->offItem[i]));
}

SzList *SzListImageRead(const void *img, size_t len)
{
    const unsigned char *p = static_cast<const unsigned char *>(img);
    SzList *pList = static_cast<SzList *>(malloc(len));
    if (!pList) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return nullptr;
    }
    memcpy(pList, p, len);
    pList->cbTotal = FieldAt(p, 0);
    pList->nItem = FieldAt(p, 4);
    pList->sortType = FieldAt(p, 12);
    pList->offFree = FieldAt(p, 16);
    pList->offEmpty = FieldAt(p, 20);
    for (int i = 0; i < pList->nItem; i++)
        pList->offItem[i] = FieldAt(p, static_cast<size_t>(SZLIST_HEADER_SIZE + 4 * i));
    // The free count follows from the layout; it is not taken on trust.
    pList->cbFree = pList->offFree - SZLIST_HEADER_SIZE - 4 * pList->nItem;
    return pList;
}

}  // namespace vemo
