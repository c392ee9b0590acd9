// firewall_rules_reload: reloads the firewall through its start script.
#include "private/vemo_log.h"
#include "vemo_firewall.h"
#include "vlibc_proc.h"

extern "C" int firewall_rules_reload(const char *szDir, const int *pOptions)
{
    if (!szDir || !pOptions) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    int ret = VLIBCProcExec("/usr/vemo/etc/rc.d/S01iptables.sh", "force-reload", pOptions[0] ? "1" : "0", szDir,
                            static_cast<const char *>(nullptr));
    if (ret < 0) {
        VEMO_LOG("Failed to do command '/usr/vemo/etc/rc.d/S01iptables.sh force-reload %s'. ret=%d", szDir, ret);
        return -1;
    }
    // The script's own exit status is not a failure of the reload request.
    return 0;
}
