// VLIBCSzListRemoveLast: removes the last item.
#include "private/vemo_log.h"
#include "vlibc_szlist.h"

// Null is checked here because nItem is read; an empty list passes -1, which VLIBCSzListRemove
// refuses.
extern "C" const char *VLIBCSzListRemoveLast(SzList *pList)
{
    if (!pList) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return nullptr;
    }
    return VLIBCSzListRemove(pList, pList->nItem - 1);
}
