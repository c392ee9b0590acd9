// VLIBCSzHashSetValue: adds or replaces a key; the block may be rebuilt.
#include <string.h>

#include <string>

#include "vemo_szhash.h"

extern "C" int VLIBCSzHashSetValue(SzHash **ppHash, const char *szKey, const char *szValue)
{
    if (!ppHash || !*ppHash || !szKey || !szValue) return -1;
    // Texts taken from this very map would be freed when the block is rebuilt.
    std::string keyCopy, valueCopy;
    if (vemo::SzHashHolds(*ppHash, szKey)) {
        keyCopy = szKey;
        szKey = keyCopy.c_str();
    }
    if (vemo::SzHashHolds(*ppHash, szValue)) {
        valueCopy = szValue;
        szValue = valueCopy.c_str();
    }
    const size_t cbKey = strlen(szKey) + 1;
    const size_t cbValue = strlen(szValue) + 1;
    if (cbKey + cbValue > INT32_MAX / 2) return -1;

    const size_t hash = vemo::SzHashIndexHash(szKey, cbKey - 1);
    int slot = vemo::SzHashLookup(*ppHash, szKey, hash);
    if (slot >= 0) {
        char *old = (*ppHash)->slots[slot].value;
        if (cbValue <= strlen(old) + 1) {
            memmove(old, szValue, cbValue);
            return slot;
        }
        if (vemo::SzHashGrow(ppHash, static_cast<int64_t>(cbValue)) < 0) return -1;
        SzHash *pHash = *ppHash;
        slot = vemo::SzHashLookup(pHash, szKey, hash);  // its slot in the rebuilt block
        memcpy(pHash->pFree, szValue, cbValue);
        pHash->slots[slot].value = pHash->pFree;
        pHash->pFree += cbValue;
        pHash->cbFree -= static_cast<int32_t>(cbValue);
        return slot;
    }

    if (vemo::SzHashGrow(ppHash, static_cast<int64_t>(cbKey + cbValue)) < 0) return -1;
    SzHash *pHash = *ppHash;
    slot = vemo::SzHashChooseFreeSlot(pHash, szKey, cbKey - 1);  // the lookup above found no such key
    if (slot < 0) return -1;
    SzHashSlot &s = pHash->slots[slot];
    s.key = pHash->pFree;
    memcpy(s.key, szKey, cbKey);
    s.value = s.key + cbKey;
    memcpy(s.value, szValue, cbValue);
    pHash->pFree += cbKey + cbValue;
    pHash->cbFree -= static_cast<int32_t>(cbKey + cbValue);
    pHash->nItems++;
    vemo::SzHashIndexAdd(pHash, slot, hash);
    return slot;
}
