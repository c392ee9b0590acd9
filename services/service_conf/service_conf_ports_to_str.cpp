// service_conf_ports_to_str: writes a port list back as its ports and protocol texts.
#include <string.h>

#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_service_conf.h"

namespace {

// One row ties a protocol bit to the text written for it.
struct ProtocolName {
    int bit;
    const char *name;
};
// Row order fixes the order of the output, so a list with both bits set gives "tcp,udp" however
// its entries were built.
constexpr ProtocolName kProtocolNames[] = {{SERVICE_CONF_PROTO_TCP, "tcp"}, {SERVICE_CONF_PROTO_UDP, "udp"}};

}  // namespace

// Both texts are built in full before either buffer is touched, so a -1 return leaves the caller's
// buffers as they were. Port 80 followed by a range with ends 90 and 85, both protocols set, gives
// "80,85:90" and "tcp,udp".
extern "C" int service_conf_ports_to_str(const VEMO_SERVICE_CONF_PORT *pList, char *szPorts, int cbPorts,
                                         char *szProtocols, int cbProtocols)
try {
    // Only the head's protocol is tested for a known bit here; the loop below holds the other
    // entries to the same value.
    if (!pList || !szPorts || !szProtocols || cbPorts <= 0 || cbProtocols <= 0 || (pList->protocol & 3) == 0) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    std::string ports;
    for (const VEMO_SERVICE_CONF_PORT *p = pList; p; p = p->next) {
        // One protocol text stands for the whole list, so entries that differ cannot be expressed
        // and are refused.
        if (p->protocol != pList->protocol) {
            VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
            VEMO_LOG_ERRSTATE("Different protocol in port linked list");
            return -1;
        }
        if (p != pList) ports += ',';
        if (p->is_range) {
            // The ends of a range may be stored in either order; the lower one is written first.
            int low = p->begin < p->end ? p->begin : p->end;
            int high = p->begin < p->end ? p->end : p->begin;
            ports += std::to_string(low) + ":" + std::to_string(high);
        } else {
            ports += std::to_string(p->begin);
        }
    }
    std::string protocols;
    for (const ProtocolName &row : kProtocolNames) {
        if (!(pList->protocol & row.bit)) continue;
        if (!protocols.empty()) protocols += ',';
        protocols += row.name;
    }
    // The extra 1 is the terminator: "80,90" has 5 characters and needs cbPorts of at least 6.
    // Both sizes are checked before the first copy.
    if (ports.size() + 1 > static_cast<size_t>(cbPorts) || protocols.size() + 1 > static_cast<size_t>(cbProtocols)) {
        VEMO_SET_ERR(VLIBERR_VALUE_TOO_LONG);
        VEMO_LOG_ERRSTATE("input array too small");
        return -1;
    }
    memcpy(szPorts, ports.c_str(), ports.size() + 1);
    memcpy(szProtocols, protocols.c_str(), protocols.size() + 1);
    return 0;
}
VEMO_GUARD_END(-1)
