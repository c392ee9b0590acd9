// VEMOEASLockSet: takes, changes or releases the whole-file lock of a stream.
#include <fcntl.h>

#include "private/vemo_log.h"
#include "vemo_eas.h"

extern "C" int VEMOEASLockSet(EAS_HANDLE *pHandle, int lockType)
{
    if (!pHandle || pHandle->fd < 0 || lockType < EAS_LOCK_READ || lockType > EAS_LOCK_NONE) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    struct flock fl = {};
    fl.l_type = lockType == EAS_LOCK_READ ? F_RDLCK : lockType == EAS_LOCK_WRITE ? F_WRLCK : F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;  // to the end, however the file grows
    if (fcntl(pHandle->fd, F_SETLK, &fl) != 0) {
        VEMO_SET_ERR(lockType == EAS_LOCK_NONE ? VLIBERR_UNLOCK : VLIBERR_LOCK_TIMEOUT);
        return -1;
    }
    pHandle->lock = lockType;
    return 0;
}
