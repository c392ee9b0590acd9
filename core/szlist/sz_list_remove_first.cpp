// VLIBCSzListRemoveFirst: removes item 0.
#include "vlibc_szlist.h"

// An empty or null list is refused by VLIBCSzListRemove's own check.
extern "C" const char *VLIBCSzListRemoveFirst(SzList *pList) { return VLIBCSzListRemove(pList, 0); }
