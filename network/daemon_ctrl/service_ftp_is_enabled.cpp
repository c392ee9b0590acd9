// service_ftp_is_enabled: is "runftpd" set to "yes"?
#include "private/vemo_lock_bits.h"
#include "vemo_daemon_ctrl.h"
#include "vlibc_lock.h"

#include "network/vemo_rc.h"

// Reads the key under a shared lock; failing to get the lock gives 0, the same as disabled.
extern "C" int service_ftp_is_enabled(void)
{
    vemo::LockBits lock(FILE_LOCK_VEMOINFO, FILE_LOCK_SHARED, 10);
    if (!lock.held()) return 0;
    return vemo::InfoKeyIsYes("runftpd", 20) ? 1 : 0;
}
