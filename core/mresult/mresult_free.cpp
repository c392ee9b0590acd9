// VLIBCMResultFree: free a plug-in result record.
#include <stdlib.h>

#include "vlibc_mresult.h"

extern "C" void VLIBCMResultFree(MResult *pMResult) { free(pMResult); }
