// VEMOEASClose: releases a stream handle's lock and frees it.
#include <stdlib.h>

#include "vemo_eas.h"
#include "vemo_eas_format.h"

extern "C" int VEMOEASClose(EAS_HANDLE *pHandle)
{
    if (!pHandle) return 0;
    int rc = 0;
    if (pHandle->lock != EAS_LOCK_NONE && VEMOEASLockSet(pHandle, EAS_LOCK_NONE) != 0) rc = -1;
    vemo::eas::FreeEntries(pHandle);
    free(pHandle);
    return rc;
}
