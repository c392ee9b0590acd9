// VEMOEASFlush: syncs a stream to its disk.
#include <unistd.h>

#include "private/vemo_log.h"
#include "vemo_eas.h"

extern "C" int VEMOEASFlush(EAS_HANDLE *pHandle)
{
    if (!pHandle || pHandle->fd < 0) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    if (fsync(pHandle->fd) != 0) {
        VEMO_SET_ERR(VLIBERR_STEP_FAILED);
        return -1;
    }
    return 0;
}
