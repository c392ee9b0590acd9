// VLIBCSzHashGetValue: the value of a key.
#include "vemo_szhash.h"

extern "C" char *VLIBCSzHashGetValue(const SzHash *pHash, const char *szKey)
{
    if (!pHash || !szKey) return nullptr;
    int i = vemo::SzHashLookup(pHash, szKey);
    return i < 0 ? nullptr : pHash->slots[i].value;
}
