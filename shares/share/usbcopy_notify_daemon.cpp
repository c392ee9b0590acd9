// USBCopyNotifyDaemon: tells the event daemon about a copy destination.
#include <signal.h>

#include "private/vemo_log.h"
#include "vemo_daemon_pid.h"
#include "vemo_share.h"
#include "vlibc_file.h"
#include "vlibc_info.h"

namespace {
constexpr const char *kPidFile = "/var/run/razor.pid";
}  // namespace

extern "C" int USBCopyNotifyDaemon(int sig)
{
    if (SIGUSR1 != sig && SIGUSR2 != sig) return -1;
    if (VLIBCFileCheckKeyValue(VLIBC_INFO_DEFAULTS_CONF, "sdcopy", "yes", 0) != 1 &&
        VLIBCFileCheckKeyValue(VLIBC_INFO_DEFAULTS_CONF, "usbcopy", "yes", 0) != 1)
        return -1;
    // Never 0 or 1: that would signal the process group or init.
    pid_t pid = vemo::shares::DaemonPid(kPidFile);
    if (pid <= 1) return -1;
    return kill(pid, sig) == 0 ? 0 : -1;
}
