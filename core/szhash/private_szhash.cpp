// Helpers shared by the SzHash operations.
#include "vemo_szhash.h"

#include <stdlib.h>
#include <string.h>

#include <functional>
#include <string_view>

#include "private/vemo_log.h"

namespace vemo {

namespace {

// The index behind the pool. Buckets hold a slot number plus one, kEmpty
// (0, so a zeroed block starts with an empty table) or kGone (a removed
// entry that lookups step over); they number a power of two of at least
// twice the slots, so the table is never more than half live.
struct Index {
    uint32_t nBuckets;
    uint32_t nUsed;   // buckets not kEmpty
    uint32_t nWords;  // 64-bit words of the free-slot bitmap
    uint32_t nSummary;
};

constexpr uint32_t kEmpty = 0;
constexpr uint32_t kGone = UINT32_MAX;

int64_t Align8(int64_t n) { return (n + 7) & ~int64_t{7}; }

int64_t PublicSize(int64_t nSlots, int64_t cbPool)
{
    return static_cast<int64_t>(offsetof(SzHash, slots)) + nSlots * static_cast<int64_t>(sizeof(SzHashSlot)) + cbPool;
}

uint32_t BucketsFor(int64_t nSlots)
{
    uint32_t n = 16;
    while (n < 2 * nSlots) n <<= 1;
    return n;
}

Index *IndexOf(const SzHash *pHash)
{
    const char *base = reinterpret_cast<const char *>(pHash);
    return reinterpret_cast<Index *>(const_cast<char *>(base) + Align8(PublicSize(pHash->nSlots, pHash->cbPool)));
}

uint32_t *Buckets(Index *ix) { return reinterpret_cast<uint32_t *>(ix + 1); }
uint64_t *FreeBits(Index *ix) { return reinterpret_cast<uint64_t *>(Buckets(ix) + ix->nBuckets); }
uint64_t *Summary(Index *ix) { return FreeBits(ix) + ix->nWords; }

int64_t IndexSize(int64_t nSlots)
{
    const int64_t nWords = (nSlots + 63) / 64;
    const int64_t nSummary = (nWords + 63) / 64;
    return static_cast<int64_t>(sizeof(Index)) + Align8(int64_t{4} * BucketsFor(nSlots)) + 8 * (nWords + nSummary);
}

size_t KeyHash(const char *szKey) { return std::hash<std::string_view>{}(std::string_view(szKey)); }

void MarkFree(Index *ix, int nSlot, bool isFree)
{
    uint64_t *words = FreeBits(ix);
    const uint32_t w = static_cast<uint32_t>(nSlot) >> 6;
    const uint64_t bit = uint64_t{1} << (nSlot & 63);
    if (isFree) {
        words[w] |= bit;
        Summary(ix)[w >> 6] |= uint64_t{1} << (w & 63);
    } else {
        words[w] &= ~bit;
        if (!words[w]) Summary(ix)[w >> 6] &= ~(uint64_t{1} << (w & 63));
    }
}

// The first slot at or after nFrom whose key is NULL, or -1.
int NextFreeFrom(Index *ix, int nSlots, int nFrom)
{
    if (nFrom >= nSlots) return -1;
    const uint64_t *words = FreeBits(ix);
    const uint64_t *summary = Summary(ix);
    uint32_t w = static_cast<uint32_t>(nFrom) >> 6;
    uint64_t bits = words[w] & (~uint64_t{0} << (nFrom & 63));
    if (!bits) {
        // The next bitmap word with a free slot, through the summary.
        uint32_t next = w + 1;
        if (next >= ix->nWords) return -1;
        uint32_t s = next >> 6;
        uint64_t sbits = summary[s] & (~uint64_t{0} << (next & 63));
        while (!sbits) {
            if (++s >= ix->nSummary) return -1;
            sbits = summary[s];
        }
        w = s * 64 + static_cast<uint32_t>(__builtin_ctzll(sbits));
        bits = words[w];
    }
    return static_cast<int>(w * 64 + static_cast<uint32_t>(__builtin_ctzll(bits)));
}

void PutBucket(Index *ix, size_t hash, int nSlot)
{
    uint32_t *b = Buckets(ix);
    const uint32_t mask = ix->nBuckets - 1;
    uint32_t i = static_cast<uint32_t>(hash) & mask;
    while (b[i] != kEmpty && b[i] != kGone) i = (i + 1) & mask;
    if (b[i] == kEmpty) ix->nUsed++;
    b[i] = static_cast<uint32_t>(nSlot) + 1;
}

void ClearBuckets(Index *ix)
{
    memset(Buckets(ix), 0, sizeof(uint32_t) * ix->nBuckets);
    ix->nUsed = 0;
}

void RebuildBuckets(const SzHash *pHash, Index *ix)
{
    ClearBuckets(ix);
    for (int i = 0; i < pHash->nSlots; i++)
        if (pHash->slots[i].key) PutBucket(ix, KeyHash(pHash->slots[i].key), i);
}

void MarkAllFree(const SzHash *pHash, Index *ix)
{
    // Every slot free: whole words of ones, the last one cut at nSlots.
    uint64_t *words = FreeBits(ix);
    memset(words, 0xff, 8 * static_cast<size_t>(ix->nWords));
    if (pHash->nSlots & 63) words[ix->nWords - 1] = (uint64_t{1} << (pHash->nSlots & 63)) - 1;
    uint64_t *summary = Summary(ix);
    memset(summary, 0xff, 8 * static_cast<size_t>(ix->nSummary));
    if (ix->nWords & 63) summary[ix->nSummary - 1] = (uint64_t{1} << (ix->nWords & 63)) - 1;
}

}  // namespace

uint32_t SzHashKeySum(const char *szKey) { return SzHashKeySum(szKey, strlen(szKey)); }

uint32_t SzHashKeySum(const char *szKey, size_t len)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(szKey);
    uint32_t sum = 0;
    size_t i = 0;
    for (; i + 4 <= len; i += 4)
        sum += static_cast<uint32_t>(p[i]) | static_cast<uint32_t>(p[i + 1]) << 8 |
               static_cast<uint32_t>(p[i + 2]) << 16 | static_cast<uint32_t>(p[i + 3]) << 24;
    uint32_t last = 0;
    for (size_t k = 0; i + k < len; k++) last |= static_cast<uint32_t>(p[i + k]) << (8 * k);
    return sum + last;
}

namespace {

// The size of the whole block of that shape, or -1 when it is out of range.
int64_t BlockSize(int64_t nSlots, int64_t cbPool)
{
    if (nSlots < 1 || nSlots > INT32_MAX || cbPool < 0 || cbPool > INT32_MAX || PublicSize(nSlots, cbPool) > INT32_MAX)
        return -1;
    const int64_t cb = Align8(PublicSize(nSlots, cbPool)) + IndexSize(nSlots);
    return static_cast<uint64_t>(cb) <= SIZE_MAX ? cb : -1;
}

// Gives a block of BlockSize(nSlots, cbPool) bytes that shape, empty; with
// isZeroed the block is known to hold zeros already.
void Shape(SzHash *pHash, int64_t nSlots, int64_t cbPool, bool isZeroed)
{
    pHash->cbPool = static_cast<int32_t>(cbPool);
    pHash->cbFree = static_cast<int32_t>(cbPool);
    pHash->nSlots = static_cast<int32_t>(nSlots);
    pHash->nItems = 0;
    pHash->pFree = SzHashPool(pHash);
    Index *ix = IndexOf(pHash);
    if (!isZeroed) {
        memset(pHash->slots, 0, sizeof(SzHashSlot) * static_cast<size_t>(nSlots));
        memset(ix, 0, static_cast<size_t>(IndexSize(nSlots)));
    }
    ix->nBuckets = BucketsFor(nSlots);
    ix->nWords = static_cast<uint32_t>((nSlots + 63) / 64);
    ix->nSummary = (ix->nWords + 63) / 64;
    MarkAllFree(pHash, ix);  // the bucket table is zeroed, so empty
}

}  // namespace

SzHash *SzHashNew(int64_t nSlots, int64_t cbPool)
{
    const int64_t cb = BlockSize(nSlots, cbPool);
    SzHash *pHash = cb < 0 ? nullptr : static_cast<SzHash *>(calloc(1, static_cast<size_t>(cb)));
    if (!pHash) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return nullptr;
    }
    Shape(pHash, nSlots, cbPool, true);
    return pHash;
}

void SzHashIndexReset(SzHash *pHash)
{
    Index *ix = IndexOf(pHash);
    ClearBuckets(ix);
    MarkAllFree(pHash, ix);
}

size_t SzHashIndexHash(const char *szKey, size_t cchKey)
{
    return std::hash<std::string_view>{}(std::string_view(szKey, cchKey));
}

void SzHashIndexAdd(SzHash *pHash, int nSlot) { SzHashIndexAdd(pHash, nSlot, KeyHash(pHash->slots[nSlot].key)); }

void SzHashIndexAdd(SzHash *pHash, int nSlot, size_t hash)
{
    Index *ix = IndexOf(pHash);
    // Removed entries count as used: rebuild before the probes get long.
    if (4 * static_cast<uint64_t>(ix->nUsed + 1) > 3 * static_cast<uint64_t>(ix->nBuckets)) RebuildBuckets(pHash, ix);
    PutBucket(ix, hash, nSlot);
    MarkFree(ix, nSlot, false);
}

void SzHashIndexDrop(SzHash *pHash, int nSlot)
{
    Index *ix = IndexOf(pHash);
    uint32_t *b = Buckets(ix);
    const uint32_t mask = ix->nBuckets - 1;
    for (uint32_t i = static_cast<uint32_t>(KeyHash(pHash->slots[nSlot].key)) & mask; b[i] != kEmpty;
         i = (i + 1) & mask) {
        if (b[i] == static_cast<uint32_t>(nSlot) + 1) {
            b[i] = kGone;
            break;
        }
    }
    MarkFree(ix, nSlot, true);
}

int SzHashLookup(const SzHash *pHash, const char *szKey) { return SzHashLookup(pHash, szKey, KeyHash(szKey)); }

int SzHashLookup(const SzHash *pHash, const char *szKey, size_t hash)
{
    Index *ix = IndexOf(pHash);
    const uint32_t *b = Buckets(ix);
    const uint32_t mask = ix->nBuckets - 1;
    for (uint32_t i = static_cast<uint32_t>(hash) & mask; b[i] != kEmpty; i = (i + 1) & mask) {
        if (b[i] == kGone) continue;
        const int slot = static_cast<int>(b[i] - 1);
        const char *key = pHash->slots[slot].key;
        if (key && strcmp(key, szKey) == 0) return slot;
    }
    return -1;
}

int SzHashChooseFreeSlot(const SzHash *pHash, const char *szKey)
{
    return SzHashChooseFreeSlot(pHash, szKey, strlen(szKey));
}

int SzHashChooseFreeSlot(const SzHash *pHash, const char *szKey, size_t cchKey)
{
    Index *ix = IndexOf(pHash);
    const int start = static_cast<int>(SzHashKeySum(szKey, cchKey) % static_cast<uint32_t>(pHash->nSlots));
    const int found = NextFreeFrom(ix, pHash->nSlots, start);
    return found >= 0 ? found : NextFreeFrom(ix, pHash->nSlots, 0);
}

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
        cbPool = cbNeed + (nSlots - nItems) * average + pOld->cbPool;
    }
    int64_t nNewSlots = nSlots;
    if (moreSlots) {
        nNewSlots = 4 * nSlots - 5;
        if (nNewSlots <= nSlots) nNewSlots = nSlots + 1;
    }
    const int64_t cb = BlockSize(nNewSlots, cbPool);
    if (cb < 0) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return -1;
    }

    // The pairs move into a new block, laid out exactly as when they are
    // set one by one into a fresh one; the old block is freed after. (Growing
    // the block where it lies, with realloc, has the kernel remap it, and
    // each remap flushes the TLBs of every core the process ran on.)
    // Only the slots and the index are cleared: the pool is written as it
    // fills, so pages of it not yet used are not touched.
    SzHash *pHash = static_cast<SzHash *>(malloc(static_cast<size_t>(cb)));
    if (!pHash) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return -1;
    }
    Shape(pHash, nNewSlots, cbPool, false);
    Index *ix = IndexOf(pHash);
    const uint32_t nNew = static_cast<uint32_t>(pHash->nSlots);
    for (int i = 0, nLeft = pOld->nItems; i < pOld->nSlots && nLeft > 0; i++) {
        const SzHashSlot &s = pOld->slots[i];
        if (!s.key) continue;
        nLeft--;
        const char *key = s.key;
        const char *value = s.value;
        const size_t cchKey = strlen(key);
        const size_t cbKey = cchKey + 1;
        const size_t cbValue = strlen(value) + 1;
        // The old block's keys are distinct: no lookup is needed.
        const int start = static_cast<int>(SzHashKeySum(key, cchKey) % nNew);
        int slot = NextFreeFrom(ix, pHash->nSlots, start);
        if (slot < 0) slot = NextFreeFrom(ix, pHash->nSlots, 0);
        SzHashSlot &d = pHash->slots[slot];
        d.key = pHash->pFree;
        d.value = d.key + cbKey;
        if (value == key + cbKey) {
            memcpy(d.key, key, cbKey + cbValue);  // the value right behind its key
        } else {
            memcpy(d.key, key, cbKey);
            memcpy(d.value, value, cbValue);
        }
        pHash->pFree += cbKey + cbValue;
        pHash->cbFree -= static_cast<int32_t>(cbKey + cbValue);
        pHash->nItems++;
        SzHashIndexAdd(pHash, slot, SzHashIndexHash(key, cchKey));
    }
    free(pOld);
    *ppHash = pHash;
    return 0;
}

}  // namespace vemo
