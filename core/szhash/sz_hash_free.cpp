// VLIBCSzHashFree: a map is one heap block.
#include <stdlib.h>

#include "vlibc_szhash.h"

extern "C" void VLIBCSzHashFree(SzHash *pHash) { free(pHash); }
