/* SzList: a list of texts kept in one heap block.
 *
 * The block starts with the header below, followed by the array of item
 * offsets growing upward; the texts are stored downward from the end of the
 * block. All positions inside the block are 32-bit offsets from its start,
 * so the block has the same layout on every target (24-byte header, 4 bytes
 * per item). The item count may be read directly (list->nItem); items are
 * read with VLIBCSzListGet.
 *
 * Operations that can grow the block take the caller's pointer by reference
 * and may move the block. A list is freed with VLIBCSzListFree.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md); memory only. */
#ifndef VLIBC_SZLIST_H
#define VLIBC_SZLIST_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* How a list keeps its items. */
typedef enum {
    SZLIST_UNSORTED = 0,    /* items stay where they are put */
    SZLIST_SORT_STRCMP = 1, /* kept sorted by byte comparison (strcmp) */
    SZLIST_SORT_CASE = 16   /* kept sorted without regard to case (UTF-8 collator) */
} SzListSortType;

/* Flag of VLIBCSzListAnd and VLIBCSzListOr: put the result into a new list. */
#define SZLIST_FLAG_NEW_LIST 0x1000

/* Smallest block and header size, in bytes. */
#define SZLIST_MIN_SIZE 512
#define SZLIST_HEADER_SIZE 24

typedef struct {
    int32_t cbTotal;   /* size of the whole block in bytes (at least 512) */
    int32_t nItem;     /* number of items */
    int32_t cbFree;    /* bytes still free between the item array and the texts */
    int32_t sortType;  /* SzListSortType */
    int32_t offFree;   /* offset of the lowest byte used by texts (cbTotal when none) */
    int32_t offEmpty;  /* offset of the last byte of the block, a NUL: the empty text */
    int32_t offItem[]; /* nItem offsets of the item texts; offEmpty marks an empty item */
} SzList;

/* A new empty list of max(cbSize, 512) bytes, or NULL (0x0200). */
SzList *VLIBCSzListAlloc(int cbSize);
/* Frees the list; NULL is accepted. */
void VLIBCSzListFree(SzList *pList);
/* Empties the list and keeps its block; returns it (NULL with 0x0D00 for NULL). */
SzList *VLIBCSzListReset(SzList *pList);
/* The text of item idx, or NULL (0x0D00) when idx is outside 0 to nItem - 1.
 * The text lives inside the block until the list is changed or freed. */
const char *VLIBCSzListGet(const SzList *pList, int idx);

/* Stores a copy of szText at idx (at its sorted place in a sorted list; an
 * index beyond the end fills the gap with empty items). Returns the index
 * where the text was stored, or -1. An insertion shifts the offsets behind
 * idx, so filling a sorted list item by item costs time quadratic in its
 * length: for long lists push unsorted and sort once with VLIBCSzListSort. */
int VLIBCSzListInsert(SzList **ppList, int idx, const char *szText);
int VLIBCSzListPush(SzList **ppList, const char *szText);
int VLIBCSzListPushFront(SzList **ppList, const char *szText);
/* Replaces the text of item idx (idx below nItem); returns the item's index
 * after the change (a sorted list is sorted again), or -1. */
int VLIBCSzListSet(SzList **ppList, int idx, const char *szText);

/* Removes item idx; returns its text (still inside the block until the list
 * is changed again), or NULL (0x0D00). */
const char *VLIBCSzListRemove(SzList *pList, int idx);
const char *VLIBCSzListRemoveFirst(SzList *pList);
const char *VLIBCSzListRemoveLast(SzList *pList);
/* Drops the empty items; returns the list (NULL with 0x0D00 for NULL). */
SzList *VLIBCSzListCompact(SzList *pList);

/* Index of an item equal to szText by byte comparison, or -1 (0x0D00 on a
 * list sorted without regard to case). */
int VLIBCSzListFind(const SzList *pList, const char *szText);
/* Index of an item equal to szText without regard to case, or -1 (0x0D00 on
 * a list sorted by byte comparison). */
int VLIBCSzListCaseFind(const SzList *pList, const char *szText);
/* Sorts an unsorted list by the given SzListSortType and keeps later
 * insertions sorted; 0 marks the list unsorted. */
void VLIBCSzListSort(SzList *pList, int sortType);

/* Joins the items, each followed by szSep and the last separator cut off,
 * into the caller's heap buffer (grown when *pcbBuf is smaller than needed;
 * on failure it is freed and *ppBuf is NULL). Returns the size needed, the
 * sum of (item length + separator length) plus 1; 0 for an empty list (the
 * buffer untouched); -1 on failure. */
int VLIBCSzListJoin(const SzList *pList, const char *szSep, char **ppBuf, size_t *pcbBuf);

/* Keeps the items of pList1 that occur in pList2, in pList1's order; in
 * pList1 itself, or with SZLIST_FLAG_NEW_LIST in a new list. Returns the
 * result list, or NULL. */
SzList *VLIBCSzListAnd(SzList *pList1, const SzList *pList2, int flags);
/* Adds the texts of pList2 that *ppList1 does not hold; in *ppList1 itself
 * (the pointer follows the block), or with SZLIST_FLAG_NEW_LIST in a new
 * list. Returns the result list, or NULL. */
SzList *VLIBCSzListOr(SzList **ppList1, const SzList *pList2, int flags);
/* A new block of twice the size holding the same items; the old block is
 * freed. NULL (0x0200) when out of memory, the old block then kept. */
SzList *VLIBCSzListExpand(SzList *pList);

#ifdef __cplusplus
}
#endif

#endif
