// service_pppoe_enable: switches the PPPoE connection on or off.
#include "vemo_daemon_ctrl.h"
#include "vlibc_info.h"
#include "vlibc_proc.h"

#include "private/vemo_log.h"

namespace {

// Saves pppoe_enable first and then runs the ADSL start or stop tool. A failed start sets the
// switch back to "no" and returns 19 if the tool gave that status, else 255. The stop tool's
// status is ignored, so switching off succeeds once the switch is saved.
constexpr int kToolFailed = 255;
constexpr int kAdslStatusNoDevice = 19;

int SetSwitch(const char *value)
{
    int ret = VLIBCINFOSetKeyValue("pppoe_enable", value);
    if (ret != 0) VEMO_LOG_ERRSTATE("Failed to set pppoe_enable to %s", value);
    return ret;
}

}  // namespace

extern "C" int service_pppoe_enable(int op)
{
    if (!VEMO_ARG_OK((op == 1 || op == 0), op)) {
        return -1;
    }
    if (op == 1) {
        if (SetSwitch("yes") != 0) {
            SetSwitch("no");
            return kToolFailed;
        }
        int status = VLIBCProcExec("/usr/sbin/adsl-start", (char *)nullptr);
        if (status == 0) return 0;
        VEMO_LOG("/usr/sbin/adsl-start failed, ret=%d", status);
        SetSwitch("no");
        return status == kAdslStatusNoDevice ? kAdslStatusNoDevice : kToolFailed;
    }
    if (SetSwitch("no") != 0) {
        SetSwitch("yes");
        return kToolFailed;
    }
    VLIBCProcExec("/usr/sbin/adsl-stop", (char *)nullptr);
    return 0;
}
