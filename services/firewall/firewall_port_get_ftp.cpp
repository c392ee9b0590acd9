// firewall_port_get_ftp: the FTP port and passive range of the firewall's ftp service.
#include <string>
#include <vector>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_firewall.h"
#include "vemo_ftp_settings.h"
#include "vemo_fwports.h"
#include "vlibc_file.h"
#include "vlibc_info.h"

namespace {

// A key of /etc/vemoinfo.conf; false when it cannot be read.
bool ReadValue(const char *key, std::string &value)
{
    char buf[16] = "";
    // Only a negative result counts as failure. buf starts out empty, so a call that succeeds
    // without writing anything gives an empty value.
    if (VLIBCFileGetKeyValue(VLIBC_INFO_CONF, key, buf, sizeof buf, 0) < 0) return false;
    value = buf;
    return true;
}

}  // namespace

// Collects the control port first and the passive range second. A return of 0 with *ppPorts
// untouched means a setting could not be read; firewall_service_enum takes the missing list as a
// reason to drop the service.
extern "C" int firewall_port_get_ftp(SzList **ppPorts)
try {
    if (!ppPorts) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    std::string port, low, high;
    if (!ReadValue("ftpport", port)) {
        VEMO_LOG("Failed to get val of 'ftpport', errno=0x%X", VLIBCErrorStateCode());
        return 0;
    }
    if (port.empty()) port = "21";
    std::vector<std::string> ports{port};
    if (!ReadValue("ftplowport", low) || !ReadValue("ftphighport", high)) {
        VEMO_LOG("Failed to get val of 'ftp low/high port', errno=0x%X", VLIBCErrorStateCode());
        return 0;
    }
    // An empty bound leaves the range out. "0" on either side selects the default range, so low
    // "0" with high "60000" ignores the 60000, while "55536" and "55567" become "55536-55567".
    if (!low.empty() && !high.empty() && firewall_port_range_supported()) {
        if (low != "0" && high != "0") {
            ports.push_back(low + "-" + high);
        } else {
            int range[2] = {0, 0};
            if (ftputil_default_pasv_port_get(range) == 0)
                ports.push_back(std::to_string(range[0]) + "-" + std::to_string(range[1]));
        }
    }
    return vemo::FirewallPortList(ports, ppPorts) ? 0 : -1;
}
VEMO_GUARD_END(-1)
