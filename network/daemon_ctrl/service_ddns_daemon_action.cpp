// service_ddns_daemon_action: stop, start, restart or reload of the
// dynamic-DNS daemon.
#include <signal.h>

#include "vemo_daemon_ctrl.h"
#include "vlibc_proc.h"

#include "private/vemo_log.h"
#include "network/vemo_rc.h"

namespace {

// Stops and starts the daemon through its rc script and reloads it by signal. The result is 1 when
// the action was done or is not one handled here, 0 when a stop or reload found no daemon running,
// and -1 on failure.
const char kScript[] = "/usr/vemo/etc/rc.d/S09DDNS.sh";
const char kDaemon[] = "/usr/vemo/sbin/ddnsd";

}  // namespace

extern "C" int service_ddns_daemon_action(NET_SERVICE_ACTION action)
{
    int ret;
    switch (action) {
    case NET_SERVICE_STOP:
        if (!VLIBCProcIsRunning(kDaemon)) return 0;
        ret = vemo::RunProgram(kScript, "stop");
        break;
    // A start also runs the script's restart.
    case NET_SERVICE_START:
    case NET_SERVICE_RESTART:
        ret = vemo::RunProgram(kScript, "restart");
        break;
    case NET_SERVICE_RELOAD: {
        if (!VLIBCProcIsRunning(kDaemon)) return 0;
        // A failure to signal heartbeatd is only logged; the result depends on ddnsd alone.
        int hb = VLIBCProcSignalByPidFile("/var/run/heartbeatd.pid", SIGHUP);
        if (hb < 0) VEMO_LOG("failed to [%s], ret=%d", "kill -HUP heartbeatd", hb);
        ret = VLIBCProcSignalByPidFile("/var/run/ddnsd.pid", SIGHUP) >= 0 ? 0 : -1;
        break;
    }
    default:
        return 1;
    }
    if (ret != 0) {
        VEMO_LOG_RAW(LOG_ERR, "%s(%d) : Failed to do action %d on DDNS daemon, return value=%d", __func__, __LINE__,
                     (int)action, ret);
        return -1;
    }
    return 1;
}
