// Gives back the semaphore of a chip's host.
// The kernel undoes the operation when the process dies holding it.
#include "vemo_ebox.h"

#include <errno.h>
#include <sys/sem.h>

#include "private/vemo_log.h"

extern "C" int ebox_3xxx_signal(EBOX_HANDLE *pHandle)
{
    if (!pHandle) return 0;
    if (pHandle->semId < 0 && !VEMOEBox3xxxSemGet(pHandle, &pHandle->semId)) {
        VEMO_LOG("VEMOEBox3xxxSemGet fail\n");
        return 0;
    }
    struct sembuf op = {0, 1, SEM_UNDO};
    int rc;
    do {
        rc = semop(pHandle->semId, &op, 1);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0) {
        VEMO_LOG("semop fail semid %d errno %d\n", pHandle->semId, errno);
        return 0;
    }
    return 1;
}
