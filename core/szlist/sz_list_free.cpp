// VLIBCSzListFree: a list is one heap block.
#include <stdlib.h>

#include "vlibc_szlist.h"

extern "C" void VLIBCSzListFree(SzList *pList) { free(pList); }
