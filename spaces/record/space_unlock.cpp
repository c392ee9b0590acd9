// space_unlock: releases a storage action lock.
#include <errno.h>
#include <sys/ipc.h>
#include <sys/sem.h>

#include "private/vemo_log.h"
#include "vemo_space_lock.h"

extern "C" int space_unlock(int handle)
{
    if (!VEMO_ARG_OK(handle >= 0, handle)) return -1;
    // Only a held lock is released: a second release would let two
    // holders in.
    const int value = semctl(handle, 0, GETVAL);
    if (value < 0) {
        VEMO_LOG("semop fail semid %d errno = %m\n", handle);
        return -1;
    }
    if (!VEMO_ARG_OK(0 == value, value)) return -1;
    struct sembuf op = {0, 1, SEM_UNDO};
    if (semop(handle, &op, 1) != 0) {
        VEMO_LOG("semop fail semid %d errno = %m\n", handle);
        return -1;
    }
    return 0;
}
