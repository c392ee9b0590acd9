// Helpers shared by the SzHash operations.
#include "vemo_szhash.h"

#include <stdlib.h>
#include <string.h>

#include "private/vemo_log.h"

namespace vemo {

// Adds up the key as little-endian 32-bit words, wrapping on overflow, with the last one to three
// bytes as a short word. "abcde" gives 0x64636261 + 0x65 = 0x646362c6.
uint32_t SzHashKeySum(const char *szKey)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(szKey);
    size_t len = strlen(szKey);
    uint32_t sum = 0;
    size_t i = 0;
    for (; i + 4 <= len; i += 4)
        sum += static_cast<uint32_t>(p[i]) | static_cast<uint32_t>(p[i + 1]) << 8 |
               static_cast<uint32_t>(p[i + 2]) << 16 | static_cast<uint32_t>(p[i + 3]) << 24;
    uint32_t last = 0;
    for (size_t k = 0; i + k < len; k++) last |= static_cast<uint32_t>(p[i + k]) << (8 * k);
    return sum + last;
}

// Header, slots and text pool share one block, released with a single free. calloc leaves each
// slot with a null key and value, which the searches read as never used. Sizes out of range are
// reported as out of memory too.
SzHash *SzHashNew(int64_t nSlots, int64_t cbPool)
{
    int64_t cb = static_cast<int64_t>(offsetof(SzHash, slots)) +
                 nSlots * static_cast<int64_t>(sizeof(SzHashSlot)) + cbPool;
    SzHash *pHash = nullptr;
    if (nSlots >= 1 && nSlots <= INT32_MAX && cbPool >= 0 && cbPool <= INT32_MAX && cb <= INT32_MAX)
        pHash = static_cast<SzHash *>(calloc(1, static_cast<size_t>(cb)));
    if (!pHash) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return nullptr;
    }
    pHash->cbPool = static_cast<int32_t>(cbPool);
    pHash->cbFree = static_cast<int32_t>(cbPool);
    pHash->nSlots = static_cast<int32_t>(nSlots);
    pHash->nItems = 0;
    pHash->pFree = SzHashPool(pHash);
    return pHash;
}

int SzHashLookup(const SzHash *pHash, const char *szKey)
{
    const int start = SzHashStart(pHash, szKey);
    int i = start;
    do {
        const SzHashSlot &s = pHash->slots[i];
        if (s.key && strcmp(s.key, szKey) == 0) return i;
        // Only a never used slot ends the search. A null key with a value left is a tombstone, and
        // the key may lie beyond it.
        if (!s.key && !s.value) return -1;
        i = (i + 1) % pHash->nSlots;
    } while (i != start);
    return -1;
}

// Gives the slot that holds the key, else the first free one on its path, tombstones included; -1
// when other keys fill the table.
int SzHashChooseSlot(const SzHash *pHash, const char *szKey)
{
    const int start = SzHashStart(pHash, szKey);
    const SzHashSlot &first = pHash->slots[start];
    if (first.key ? strcmp(first.key, szKey) == 0 : !first.value) return start;
    // The start slot is a tombstone or holds another key: walk on, keeping
    // the first free slot, in case the key lives further on.
    int chosen = first.key ? -1 : start;
    for (int i = (start + 1) % pHash->nSlots; i != start; i = (i + 1) % pHash->nSlots) {
        const SzHashSlot &s = pHash->slots[i];
        if (s.key) {
            if (strcmp(s.key, szKey) == 0) return i;
            continue;
        }
        if (chosen < 0) chosen = i;
        if (!s.value) break;
    }
    return chosen;
}

// Makes room for cbNeed more bytes of text and for more slots, or returns 0 with the table
// unchanged when neither is short. On failure *ppHash is still the old table; on success, old slot
// numbers and text pointers no longer hold.
int SzHashGrow(SzHash **ppHash, int64_t cbNeed)
{
    SzHash *pOld = *ppHash;
    const int64_t nSlots = pOld->nSlots;
    const int64_t nItems = pOld->nItems;
    // The table grows when fewer than a quarter of its slots are free.
    const bool moreSlots = 4 * (nSlots - nItems) < nSlots;
    int64_t cbPool;
    if (cbNeed < pOld->cbFree) {
        if (!moreSlots) return 0;
        cbPool = pOld->cbPool;
    } else {
        int64_t average = nItems > 0 ? pOld->cbPool / nItems : cbNeed;
        // Leaves room for the free slots at the average text size: 20 slots, 10 items, a pool of
        // 1000 and a need of 50 give 50 + 10 * 100 + 1000 = 2050.
        cbPool = cbNeed + (nSlots - nItems) * average + pOld->cbPool;
    }
    int64_t nNewSlots = nSlots;
    if (moreSlots) {
        nNewSlots = 4 * nSlots - 5;
        // Needed for a single slot, where 4 * 1 - 5 is -1.
        if (nNewSlots <= nSlots) nNewSlots = nSlots + 1;
    }
    SzHash *pNew = SzHashNew(nNewSlots, cbPool);
    if (!pNew) return -1;
    for (int i = 0; i < pOld->nSlots; i++) {
        const SzHashSlot &s = pOld->slots[i];
        if (!s.key) continue;
        size_t cbKey = strlen(s.key) + 1;
        size_t cbValue = strlen(s.value) + 1;
        // Slots are chosen afresh because the start slot can depend on the table size. Tombstones
        // were skipped, so their texts are dropped here.
        SzHashSlot &d = pNew->slots[SzHashChooseSlot(pNew, s.key)];
        d.key = pNew->pFree;
        memcpy(d.key, s.key, cbKey);
        d.value = d.key + cbKey;
        memcpy(d.value, s.value, cbValue);
        pNew->pFree += cbKey + cbValue;
        pNew->cbFree -= static_cast<int32_t>(cbKey + cbValue);
        pNew->nItems++;
    }
    free(pOld);
    *ppHash = pNew;
    return 0;
}

}  // namespace vemo
