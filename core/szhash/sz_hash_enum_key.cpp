// VLIBCSzHashEnumKey: the keys in slot order.
#include "vlibc_szhash.h"

// Returns the number of keys, or -1 for a null map or a failed push; a null ppList only counts
// them.
extern "C" int VLIBCSzHashEnumKey(const SzHash *pHash, SzList **ppList)
{
    if (!pHash) return -1;
    int n = 0;
    for (int i = 0; i < pHash->nSlots; i++) {
        const char *key = pHash->slots[i].key;
        if (!key) continue;
        if (ppList && VLIBCSzListPush(ppList, key) < 0) return -1;
        n++;
    }
    return n;
}
