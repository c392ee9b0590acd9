// wins_trim_mark_elements: drops the commented keys (';' or '#') of a
// section read into a hash.
#include "private/vemo_log.h"
#include "vemo_win_join.h"

// Copies the keys into a list of its own before removing the marked ones, so the hash is not
// changed while it is enumerated. Returns the number removed, or -1 on failure.
extern "C" int wins_trim_mark_elements(SzHash *pHash)
{
    if (!VEMO_ARG_OK(NULL != pHash, 0)) return -1;
    SzList *keys = VLIBCSzListAlloc(1024);
    if (!keys) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return -1;
    }
    if (VLIBCSzHashEnumKey(pHash, &keys) < 0) {
        VLIBCSzListFree(keys);
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return -1;
    }
    int removed = 0;
    for (int i = 0; i < keys->nItem; i++) {
        const char *key = VLIBCSzListGet(keys, i);
        // Only the first character counts: of ";path", "#guest" and "path" the first two go, and
        // the result is 2.
        if (key && (key[0] == ';' || key[0] == '#')) {
            VLIBCSzHashRemoveKey(pHash, key);
            removed++;
        }
    }
    VLIBCSzListFree(keys);
    return removed;
}
