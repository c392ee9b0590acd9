// firewall_port_list_from_conf: a firewall port set from a service-definition port list.
#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_firewall.h"

// Turns each linked port entry into text and appends it to pOut->pPorts: begin 5000 and end 5010
// with is_range set give "5000-5010". On failure the entries pushed so far stay in pOut, and the
// caller has to free them.
extern "C" int firewall_port_list_from_conf(const VEMO_SERVICE_CONF_PORT *pPorts, VEMO_FW_PORTS *pOut)
try {
    if (!pOut) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        VEMO_LOG_ERRSTATE("Bad parameters, vemoerr=");
        return -1;
    }
    for (const VEMO_SERVICE_CONF_PORT *p = pPorts; p; p = p->next) {
        pOut->protocol = firewall_protocol_map(p->protocol);
        std::string text = std::to_string(p->begin);
        if (p->is_range) text += "-" + std::to_string(p->end);
        // Allocated at the first entry, so a null pPorts argument returns 0 and leaves pOut as it
        // was.
        if (!pOut->pPorts) pOut->pPorts = VLIBCSzListAlloc(512);
        if (!pOut->pPorts || VLIBCSzListPush(&pOut->pPorts, text.c_str()) < 0) {
            VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
            VEMO_LOG_ERRSTATE("Failed to allocate for ports number, vemoerr=");
            return -1;
        }
    }
    return 0;
}
VEMO_GUARD_END(-1)
