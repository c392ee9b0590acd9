// VLIBCSzHashRemoveKey: leaves a tombstone; the pool space is not reclaimed.
#include "vemo_szhash.h"

extern "C" char *VLIBCSzHashRemoveKey(SzHash *pHash, const char *szKey)
{
    if (!pHash || !szKey) return nullptr;
    int i = vemo::SzHashLookup(pHash, szKey);
    if (i < 0) return nullptr;
    vemo::SzHashIndexDrop(pHash, i);
    pHash->slots[i].key = nullptr;
    pHash->nItems--;
    return pHash->slots[i].value;
}
