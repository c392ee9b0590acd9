// The frame of the share reads: lock bit 0x40 shared for up to 5 seconds,
// the share database opened, one call, the database closed, the lock
// released.
#ifndef VEMO_SHARE_READ_H
#define VEMO_SHARE_READ_H

#include "private/vemo_lock_bits.h"
#include "private/vemo_log.h"
#include "vemo_share.h"
#include "vlibc_error.h"

namespace vemo {

// Runs fn(handle) in the frame; -1 when the lock times out (0x0400) or the
// database cannot be opened (0x0900). A failed release sets 0x0500 and
// leaves the result as it is.
template <typename Fn>
int WithShareDbRead(Fn fn, SourcePos pos)
{
    LockBits lock(FILE_LOCK_SMB, FILE_LOCK_SHARED, 5);
    if (!lock.held()) {
        VLIBCErrorStateSet(VLIBERR_LOCK_TIMEOUT, pos.file, pos.line);
        return -1;
    }
    int ret = -1;
    VEMO_SHARE_DB *pShareDb = VEMOShareDBOpen();
    if (!pShareDb) {
        VLIBCErrorStateSet(VLIBERR_OPEN, pos.file, pos.line);
    } else {
        ret = fn(pShareDb);
        VEMOShareDBClose(pShareDb);
    }
    if (lock.Release() != 0) VLIBCErrorStateSet(VLIBERR_UNLOCK, pos.file, pos.line);
    return ret;
}

}  // namespace vemo

#endif
