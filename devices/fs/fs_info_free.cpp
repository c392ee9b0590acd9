// Frees a file-system record.
#include "vemo_fs_info.h"

#include <stdlib.h>

extern "C" void FSInfoFree(FS_INFO *pInfo) { free(pInfo); }
