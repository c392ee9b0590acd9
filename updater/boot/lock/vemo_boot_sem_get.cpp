// VEMOBootSemGet: the id of the boot semaphore, made with value 1 by the
// first process that needs it.
#include <stddef.h>
#include <errno.h>
#include <sys/ipc.h>
#include <sys/sem.h>

#include "private/vemo_log.h"
#include "updater/boot/lock/boot_lock.h"

namespace {

union SemArg {
    int val;
    struct semid_ds *buf;
    unsigned short *array;
};

}  // namespace

extern "C" int VEMOBootSemGet(int *pSemId)
{
    if (!VEMO_ARG_OK(NULL != pSemId, 0)) return 0;
    int id = semget(VEMO_BOOT_SEM_KEY, 1, IPC_CREAT | IPC_EXCL | 0666);
    if (id >= 0) {
        SemArg arg;
        arg.val = 1;
        if (semctl(id, 0, SETVAL, arg) != 0) {
            // A set left at 0 would block every taker for good.
            semctl(id, 0, IPC_RMID);
            VEMO_SET_ERR(VLIBERR_SYSCALL);
            return 0;
        }
        *pSemId = id;
        return 1;
    }
    if (errno != EEXIST) {
        VEMO_SET_ERR(VLIBERR_SYSCALL);
        return 0;
    }
    id = semget(VEMO_BOOT_SEM_KEY, 1, 0666);
    if (id < 0) {
        VEMO_SET_ERR(VLIBERR_SYSCALL);
        return 0;
    }
    *pSemId = id;
    return 1;
}
