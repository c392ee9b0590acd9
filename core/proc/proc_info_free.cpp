// VLIBCProcInfoFree: free a record of VLIBCProcGetByPid.
#include <stdlib.h>

#include "vlibc_proc.h"

extern "C" void VLIBCProcInfoFree(ProcInfo *pInfo) { free(pInfo); }
