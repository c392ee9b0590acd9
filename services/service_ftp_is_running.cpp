// service_ftp_is_running: is FTP enabled and an ftpd process running?
#include "vemo_daemon_ctrl.h"
#include "vlibc_lock.h"
#include "vlibc_proc.h"

#include "vemo_rc.h"

// Answers 1 only when the key says yes and VLIBCPs counts at least one ftpd. A failed lock,
// process listing or unlock gives -1, and the process list is not consulted while FTP is disabled.
extern "C" int service_ftp_is_running(void)
{
    if (VLIBCFileLock(FILE_LOCK_VEMOINFO | FILE_LOCK_SHARED, 5) != 0) return -1;
    int answer = 0;
    if (vemo::InfoKeyIsYes("runftpd", 64)) {
        int pids[8];
        int count = VLIBCPs("ftpd", pids, 8);
        answer = count > 0 ? 1 : (count < 0 ? -1 : 0);
    }
    if (VLIBCFileUnlock(FILE_LOCK_VEMOINFO) != 0) return -1;
    return answer;
}
