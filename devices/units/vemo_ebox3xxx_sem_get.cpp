// Attaches the System V semaphore of a chip's SCSI host (one per host,
// created with the value 1 by the first process that needs it).
#include "vemo_ebox.h"

#include <errno.h>
#include <sys/ipc.h>
#include <sys/sem.h>

extern "C" int VEMOEBox3xxxSemGet(EBOX_HANDLE *pHandle, int *pSemId)
{
    if (!pHandle || !pSemId) return 0;
    key_t key = static_cast<key_t>(EBOX_SEM_KEY_BASE + pHandle->hostNo);
    int id = semget(key, 1, IPC_CREAT | IPC_EXCL | 0666);
    if (id >= 0) {
        if (semctl(id, 0, SETVAL, 1) < 0) return 0;
        *pSemId = id;
        return 1;
    }
    if (errno != EEXIST) return 0;
    // Someone made it first: attach without touching its value.
    id = semget(key, 1, 0666);
    if (id < 0) return 0;
    *pSemId = id;
    return 1;
}
