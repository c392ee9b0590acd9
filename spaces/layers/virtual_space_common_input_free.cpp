// virtual_space_common_input_free: releases what virtual_space_common_input_get gave.
#include <stdlib.h>

#include "vemo_vspace.h"

extern "C" void virtual_space_common_input_free(char *szUUID, SzHash *pHash)
{
    free(szUUID);
    VLIBCSzHashFree(pHash);
}
