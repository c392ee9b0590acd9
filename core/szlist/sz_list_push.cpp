// VLIBCSzListPush: inserts at the end (at the sorted place in a sorted list).
#include "private/vemo_log.h"
#include "vlibc_szlist.h"

extern "C" int VLIBCSzListPush(SzList **ppList, const char *szText)
{
    if (!ppList || !*ppList) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    return VLIBCSzListInsert(ppList, (*ppList)->nItem, szText);
}
