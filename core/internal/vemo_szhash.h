// Inside the SzHash block: the hash of a key, the probe walks, and the
// allocation and growth of the block.
//
// Block: the header of vlibc_szhash.h, nSlots slots, then the pool of
// cbPool bytes. A slot is empty (key and value NULL), live (key set) or a
// tombstone (key NULL, value still set).
#ifndef VEMO_PRIVATE_SZHASH_H
#define VEMO_PRIVATE_SZHASH_H

#include <stddef.h>
#include <stdint.h>

#include "vlibc_szhash.h"

namespace vemo {

// The key's bytes read as consecutive 32-bit little-endian words (the last
// 1 to 3 bytes zero-padded into one more word), added with wrap-around.
uint32_t SzHashKeySum(const char *szKey, size_t cchKey);
uint32_t SzHashKeySum(const char *szKey);

inline int SzHashStart(const SzHash *pHash, const char *szKey)
{
    return static_cast<int>(SzHashKeySum(szKey) % static_cast<uint32_t>(pHash->nSlots));
}

inline char *SzHashPool(SzHash *pHash) { return reinterpret_cast<char *>(&pHash->slots[pHash->nSlots]); }

inline bool SzHashHolds(const SzHash *pHash, const void *p)
{
    const char *base = reinterpret_cast<const char *>(pHash);
    const char *end = reinterpret_cast<const char *>(&pHash->slots[pHash->nSlots]) + pHash->cbPool;
    const char *q = static_cast<const char *>(p);
    return q >= base && q < end;
}

// A zeroed map of that shape, or NULL (0x0200).
SzHash *SzHashNew(int64_t nSlots, int64_t cbPool);

// Behind the pool, outside the layout callers see, every block carries an
// index so that neither a lookup nor the choice of a free slot walks the
// probe runs: a table from a strong hash of each live key to its slot, and
// a bitmap of the slots whose key is NULL with one summary bit per bitmap
// word. The slots stay the truth; the operations below keep the index in
// step with every change they make to a slot's key.

// The index's own hash of a key of cchKey bytes (not the slot hash above):
// a caller that looks a key up and then adds it hashes it once.
size_t SzHashIndexHash(const char *szKey, size_t cchKey);

// The slot at nSlot has just received its key (whose index hash is given).
void SzHashIndexAdd(SzHash *pHash, int nSlot);
void SzHashIndexAdd(SzHash *pHash, int nSlot, size_t hash);
// The slot at nSlot is about to lose its key (call while the key is set).
void SzHashIndexDrop(SzHash *pHash, int nSlot);
// Every key of the map has just been set to NULL.
void SzHashIndexReset(SzHash *pHash);

// The slot of a live key equal to szKey, or -1.
int SzHashLookup(const SzHash *pHash, const char *szKey);
int SzHashLookup(const SzHash *pHash, const char *szKey, size_t hash);

// The slot where a key known to be absent is to be set: the first slot of
// its walk whose key is NULL; -1 when there is none.
int SzHashChooseFreeSlot(const SzHash *pHash, const char *szKey);
int SzHashChooseFreeSlot(const SzHash *pHash, const char *szKey, size_t cchKey);

// Makes room for cbNeed more pool bytes and, when fewer than a quarter of
// the slots are free, for more slots (rebuilding the block; *ppHash follows
// it). 0, or -1 (0x0200, the map kept as it was).
int SzHashGrow(SzHash **ppHash, int64_t cbNeed);

}  // namespace vemo

#endif
