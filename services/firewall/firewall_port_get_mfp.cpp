// firewall_port_get_mfp: the fixed port range of the firewall's mfp service.
#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_firewall.h"
#include "vemo_fwports.h"

extern "C" int firewall_port_get_mfp(SzList **ppPorts)
try {
    if (!ppPorts) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    if (!firewall_port_range_supported()) return 0;
    return vemo::FirewallPortList({std::to_string(3240) + "-" + std::to_string(3259)}, ppPorts) ? 0 : -1;
}
VEMO_GUARD_END(-1)
