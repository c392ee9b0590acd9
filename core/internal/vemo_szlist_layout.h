// Inside the SzList block, and its packed image.
//
// The block (see vlibc_szlist.h): a 24-byte header of six 32-bit fields,
// then nItem 32-bit item offsets from offset 24 up, then the free gap, then
// the texts stored downward from the end. offFree is the lowest byte used by
// texts (cbTotal while none is stored); offEmpty is cbTotal - 1, a NUL that
// reads as the empty text; an item whose offset is offEmpty is an empty
// marker. cbFree is always offFree - 24 - 4 * nItem.
//
// The packed image stored in databases is the block itself with every field
// and offset as a 32-bit little-endian number:
//   0 cbTotal, 4 nItem, 8 cbFree, 12 sortType, 16 offset of the free
//   pointer, 20 offset of the empty text, 24 + 4 * i offset of item i;
//   the texts lie in the image at their offsets; the image is cbTotal bytes.
//
// For packing: SzListImageWrite(list, out) writes list->cbTotal bytes.
// For unpacking: SzListImageCheck(img, len) first, then SzListImageRead(img,
// len) makes the new list (one heap block, freed with VLIBCSzListFree).
#ifndef VEMO_PRIVATE_SZLIST_LAYOUT_H
#define VEMO_PRIVATE_SZLIST_LAYOUT_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "vlibc_szlist.h"

static_assert(sizeof(SzList) == SZLIST_HEADER_SIZE, "the list header is six 32-bit fields");

namespace vemo {

// ---- the block -------------------------------------------------------------

inline const char *SzListTextAt(const SzList *pList, int idx)
{
    return reinterpret_cast<const char *>(pList) + pList->offItem[idx];
}

inline bool SzListIsEmptyMarker(const SzList *pList, int idx) { return pList->offItem[idx] == pList->offEmpty; }

// True when p points into the block of pList (texts passed in that come
// from the same list must be copied before the block may move).
inline bool SzListHolds(const SzList *pList, const void *p)
{
    const char *base = reinterpret_cast<const char *>(pList);
    const char *q = static_cast<const char *>(p);
    return q >= base && q < base + pList->cbTotal;
}

// Sets up an empty list in a zeroed block of cb bytes.
void SzListInitBlock(SzList *pList, int32_t cb);

// Compares two texts the way a list of sortType orders them: strcmp for
// SZLIST_SORT_STRCMP, the case-insensitive UTF-8 comparison otherwise.
// Returns -1, 0 or 1, or -2 when the collator fails.
int SzListCompare(int sortType, const char *a, const char *b);

// Halving search over items 0 to nItem - 1 with the comparison of sortType
// (the sought text is folded once for the caseless order): the index of an
// equal item, or the one's complement of the insertion point (a collator
// failure ends the search as not found).
int SzListSearch(const SzList *pList, const char *szText, int sortType);

// Linear search skipping empty markers: index of the first item equal under
// the comparison of sortType (SZLIST_UNSORTED means strcmp), or -1.
int SzListScan(const SzList *pList, const char *szText, int sortType, int nLimit);

// Grows *ppList (doubling) until cbFree >= cbNeed. 0, or -1 (0x0200, the
// list unchanged).
int SzListReserve(SzList **ppList, int64_t cbNeed);

// Stores szText at idx without regard to the sort type (an index beyond
// the end fills the gap with empty markers). The text must not lie inside
// the block. Returns idx, or -1 (0x0200).
int SzListInsertAt(SzList **ppList, int idx, const char *szText);

// Sorts the items by the comparison of sortType exactly as qsort with it
// does (the caseless order folds each text once into a collation key); the
// recorded sort type is left alone.
void SzListSortItems(SzList *pList, int sortType);

// Removes the items whose keep flag is false; cbFree grows by 4 for each.
void SzListKeepOnly(SzList *pList, const std::vector<bool> &keep);

// A heap copy of the whole block (for an operand that is also the list
// being changed), or NULL (0x0200).
SzList *SzListDuplicate(const SzList *pList);

// ---- the packed image ------------------------------------------------------

// True when len bytes at img form a sound image: cbTotal equals len, the
// item array lies below the texts, the empty text is the block's last byte
// and a NUL, every item's text lies inside the text area, ends with a NUL
// there and shares no byte with another item's text (empty
// markers aside), and the sort type is one of SzListSortType.
bool SzListImageCheck(const void *img, size_t len);

// Writes the image of pList, pList->cbTotal bytes, to out.
void SzListImageWrite(const SzList *pList, void *out);

// A new list from an image that passed SzListImageCheck, or NULL (0x0200).
SzList *SzListImageRead(const void *img, size_t len);

}  // namespace vemo

#endif
