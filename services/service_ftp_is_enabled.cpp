// service_ftp_is_enabled: is "runftpd" set to "yes"?
#include "vemo_daemon_ctrl.h"
#include "vlibc_lock.h"

#include "vemo_rc.h"

// Reads the key under a shared lock; a lock that cannot be had answers 0, just like a disabled
// service.
extern "C" int service_ftp_is_enabled(void)
{
    if (VLIBCFileLock(FILE_LOCK_VEMOINFO | FILE_LOCK_SHARED, 10) != 0) return 0;
    int enabled = vemo::InfoKeyIsYes("runftpd", 20) ? 1 : 0;
    VLIBCFileUnlock(FILE_LOCK_VEMOINFO);
    return enabled;
}
