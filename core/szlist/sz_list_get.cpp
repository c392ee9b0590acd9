// VLIBCSzListGet: the text of one item.
#include "private/vemo_log.h"
#include "vemo_szlist_layout.h"

// The returned text lies in the list's own block, so it is lost when that block is freed or
// replaced.
extern "C" const char *VLIBCSzListGet(const SzList *pList, int idx)
{
    if (!pList || idx < 0 || idx >= pList->nItem) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return nullptr;
    }
    return vemo::SzListTextAt(pList, idx);
}
