// firewall_port_get_ipcam: the fixed port range of the firewall's ipcam service.
#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_firewall.h"
#include "vemo_fwports.h"

extern "C" int firewall_port_get_ipcam(SzList **ppPorts)
try {
    if (!ppPorts) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    if (!firewall_port_range_supported()) return 0;
    return vemo::FirewallPortList({std::to_string(55900) + "-" + std::to_string(55910)}, ppPorts) ? 0 : -1;
}
VEMO_GUARD_END(-1)
