// firewall_protocol_map: the firewall protocol of service-definition protocol bits.
#include "vemo_firewall.h"

// Translates the TCP and UDP bits: both together give FW_PROTOCOL_ALL, and a value outside the
// three cases gives FW_PROTOCOL_NONE.
extern "C" int firewall_protocol_map(int protocol)
{
    switch (protocol) {
    case SERVICE_CONF_PROTO_TCP:
        return FW_PROTOCOL_TCP;
    case SERVICE_CONF_PROTO_UDP:
        return FW_PROTOCOL_UDP;
    case SERVICE_CONF_PROTO_TCP | SERVICE_CONF_PROTO_UDP:
        return FW_PROTOCOL_ALL;
    default:
        return FW_PROTOCOL_NONE;
    }
}
