// VEMOBootSemSignal: gives the boot semaphore back (+1 with SEM_UNDO).
#include <errno.h>
#include <sys/ipc.h>
#include <sys/sem.h>

#include "private/vemo_log.h"
#include "updater/boot/lock/boot_lock.h"
#include "updater/boot/lock/boot_lock_state.h"

// Adds 1 to the boot semaphore and, once that has worked, clears this process's hold; on failure
// it returns 0 and the hold stays recorded.
extern "C" int VEMOBootSemSignal(void)
{
    int id = -1;
    if (!VEMOBootSemGet(&id)) {
        VEMO_LOG("VEMOBootSemGet fail\n");
        return 0;
    }
    // The -1 of the take left an undo of +1; this operation's undo of -1 cancels it, so the exit
    // of the process does not raise the semaphore a second time.
    struct sembuf op = {0, 1, SEM_UNDO};
    if (semop(id, &op, 1) != 0) {
        VEMO_LOG("semop fail semid %d errno %d\n", id, errno);
        VEMO_SET_ERR(VLIBERR_SYSCALL);
        return 0;
    }
    if (vemo::bootlock::HoldsSem()) vemo::bootlock::gSemHolder = 0;
    return 1;
}
