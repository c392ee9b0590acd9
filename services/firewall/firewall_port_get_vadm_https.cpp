// firewall_port_get_vadm_https: the ports of a built-in firewall service from /etc/vemoinfo.conf.
#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_firewall.h"
#include "vemo_fwports.h"

// Reads secure_admin_port and wraps it in a one-entry list, with a fixed default for an empty
// value. An unreadable key returns 0 and leaves *ppPorts untouched, which makes
// firewall_service_enum drop the service.
extern "C" int firewall_port_get_vadm_https(SzList **ppPorts)
try {
    if (!ppPorts) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    std::string port;
    if (!vemo::FirewallInfoValue("secure_admin_port", port)) return 0;
    if (port.empty()) port = "5000";
    if (port.empty()) return 0;
    return vemo::FirewallPortList({port}, ppPorts) ? 0 : -1;
}
VEMO_GUARD_END(-1)
