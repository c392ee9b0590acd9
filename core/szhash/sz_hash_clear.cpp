// VLIBCSzHashClear: empties the map in its block. Slots whose value was set
// stay tombstones, so the probe walks of earlier keys keep their meaning
// until the pool is filled again.
#include "vemo_szhash.h"

extern "C" SzHash *VLIBCSzHashClear(SzHash *pHash)
{
    if (!pHash) return nullptr;
    for (int i = 0; i < pHash->nSlots; i++) pHash->slots[i].key = nullptr;
    pHash->nItems = 0;
    pHash->cbFree = pHash->cbPool;
    pHash->pFree = vemo::SzHashPool(pHash);
    vemo::SzHashIndexReset(pHash);
    return pHash;
}
