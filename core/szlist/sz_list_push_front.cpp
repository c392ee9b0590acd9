// VLIBCSzListPushFront: inserts at index 0 (at the sorted place in a sorted list).
#include "vlibc_szlist.h"

extern "C" int VLIBCSzListPushFront(SzList **ppList, const char *szText)
{
    return VLIBCSzListInsert(ppList, 0, szText);
}
