// VLIBCFileLock2: take lock bits of both lock words, shared or exclusive.
#include <sys/file.h>

#include "vlibc_lock.h"

#include "vemo_lock_table.h"
#include "private/vemo_log.h"

// Checks the operation and both bit words before merging them into one row mask for the take loop
// shared with VLIBCFileLock.
extern "C" int VLIBCFileLock2(int lockArg, int lockBits2, int timeout)
{
    const int op = lockArg & FILE_LOCK_OP_MASK;
    if (!VEMO_ARG_OK((LOCK_SH | LOCK_NB) == op || (LOCK_EX | LOCK_NB) == op, op)) {
        return -1;
    }
    if (!VEMO_ARG_OK(0 == (lockBits2 & FILE_LOCK_OP_MASK), lockBits2)) {
        return -1;
    }
    const uint64_t want = vemo::RowBits(lockArg, lockBits2);
    // A zero mask matches no row, so the take would report success while holding nothing.
    if (!VEMO_ARG_OK(0 != want, 0)) {
        return -1;
    }
    return vemo::FileLockTake(want, op, timeout);
}
