// VLIBCBdbDataFree: frees a buffer filled by the database reads.
#include <stdlib.h>

#include "vlibc_bdb.h"

extern "C" void VLIBCBdbDataFree(void *pData) { free(pData); }
