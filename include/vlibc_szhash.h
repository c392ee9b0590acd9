/* SzHash: a map of texts to texts kept in one heap block.
 *
 * The block holds the header below, nSlots slots of {key, value} and then a
 * pool of cbPool bytes where keys and values are stored with their NULs. The
 * counts and the slots may be read directly; a slot whose key is NULL holds
 * no pair. A value text may be edited in place (without making it longer);
 * keys and slots are changed only through the functions below, since the
 * block ends, after the pool, with the map's own lookup index. Keys compare
 * exactly (strcmp).
 *
 * Setting a key may grow and move the block, so VLIBCSzHashSetValue takes
 * the caller's pointer by reference. A map is freed with VLIBCSzHashFree.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md); memory only. */
#ifndef VLIBC_SZHASH_H
#define VLIBC_SZHASH_H

#include <stdint.h>
#include <stdio.h>

#include "vlibc_szlist.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Slot count of a new map from VLIBCSzHashAlloc, and the smallest pool. */
#define SZHASH_DEFAULT_SLOTS 31
#define SZHASH_MIN_POOL 512

typedef struct {
    char *key;   /* NULL: the slot holds no pair */
    char *value; /* the value text when key is set */
} SzHashSlot;

typedef struct {
    int32_t cbPool;     /* size of the text pool in bytes */
    int32_t cbFree;     /* bytes of the pool not yet used */
    int32_t nSlots;     /* number of slots */
    int32_t nItems;     /* number of keys held */
    char *pFree;        /* next free byte of the pool */
    SzHashSlot slots[]; /* nSlots slots; the pool follows them */
} SzHash;

/* A new empty map of 31 slots and a pool of max(cbPool, 512) bytes, or NULL (0x0200). */
SzHash *VLIBCSzHashAlloc(int cbPool);
/* A new empty map of nSlots slots and a pool of cbPool bytes, or NULL
 * (0x0200; 0x0D00 for fewer than one slot or a negative pool size). */
SzHash *VLIBCSzHashAllocator(int nSlots, int cbPool);
/* Frees the map; NULL is accepted. */
void VLIBCSzHashFree(SzHash *pHash);

/* The value of szKey (inside the block), or NULL when absent or for NULL arguments. */
char *VLIBCSzHashGetValue(const SzHash *pHash, const char *szKey);
/* Adds or replaces szKey; the map may grow and move. Returns the slot index, or -1. */
int VLIBCSzHashSetValue(SzHash **ppHash, const char *szKey, const char *szValue);
/* Removes szKey; returns the old value (still inside the block), or NULL when absent. */
char *VLIBCSzHashRemoveKey(SzHash *pHash, const char *szKey);
/* Empties the map and keeps its block; returns it, or NULL for NULL. */
SzHash *VLIBCSzHashClear(SzHash *pHash);
/* Pushes every key onto *ppList in slot order (ppList may be NULL to only
 * count); returns the number of keys, or -1. */
int VLIBCSzHashEnumKey(const SzHash *pHash, SzList **ppList);
/* Writes "[szSection]\n" (when given) and then every pair in slot order with
 * the pair format (default "%s=%s\n"); 0, or -1 (0x0D00 bad arguments or
 * format, 0x0B00 write failure). */
int VLIBCSzHash2File(FILE *fp, const char *szSection, const SzHash *pHash, const char *szFormat);

#ifdef __cplusplus
}
#endif

#endif
