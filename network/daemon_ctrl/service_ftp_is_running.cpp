// service_ftp_is_running: is FTP enabled and an ftpd process running?
#include "private/vemo_lock_bits.h"
#include "vemo_daemon_ctrl.h"
#include "vlibc_lock.h"
#include "vlibc_proc.h"

#include "network/vemo_rc.h"

// Looks for a process only if the key says yes, with one shared lock over both steps. A failed
// lock, process lookup or unlock gives -1.
extern "C" int service_ftp_is_running(void)
{
    vemo::LockBits lock(FILE_LOCK_VEMOINFO, FILE_LOCK_SHARED, 5);
    if (!lock.held()) return -1;
    int answer = 0;
    if (vemo::InfoKeyIsYes("runftpd", 64)) {
        int pids[8];
        int count = VLIBCPs("ftpd", pids, 8);
        answer = count > 0 ? 1 : (count < 0 ? -1 : 0);
    }
    if (lock.Release() != 0) return -1;
    return answer;
}
