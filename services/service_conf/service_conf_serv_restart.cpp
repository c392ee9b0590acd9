// service_conf_serv_restart: reloads what a changed service section concerns.
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "private/vemo_run.h"
#include "vemo_firewall.h"
#include "vemo_netservice.h"
#include "vemo_service_conf.h"

// Handles the firewall, then the router tool, then the relay service. A failure in either of the
// first two ends the call, so the later reloads do not run.
extern "C" int service_conf_serv_restart(int restart_flags)
{
    if (restart_flags < 1 || restart_flags > 31) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    if ((restart_flags & 0x1) && firewall_rules_reload_default() < 0) return -1;
    if (restart_flags & 0x2) {
        // Here any status other than 0 is a failure, not just a negative one.
        int ret = vemo::Guarded(-1, VEMO_HERE, [] {
            return vemo::RunCommand({"/usr/vemo/sbin/vemoroutertool", "--hup"});
        });
        if (ret != 0) {
            VEMO_SET_ERR(VLIBERR_STEP_FAILED);
            VEMO_LOG_ERRSTATE("%s failed!", "/usr/vemo/sbin/vemoroutertool --hup");
            return -1;
        }
    }
    // Runs if either of the two low bits is set, and its result is not checked. Flags with neither
    // bit, such as 4, pass the range check and return 0 without any reload.
    if (restart_flags & 0x3) VLIBNetService(NET_SERVICE_RELAYD, NET_SERVICE_RELOAD, nullptr);
    return 0;
}
