// VLIBCProcIsProcAlive: is any process of that name in the process list?
#include "vlibc_proc.h"

extern "C" int VLIBCProcIsProcAlive(const char *szName) { return VLIBCPs(szName, nullptr, 0) > 0 ? 1 : 0; }
