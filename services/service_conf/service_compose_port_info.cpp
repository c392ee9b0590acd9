// service_compose_port_info: checks a port record and puts a copy at the head of a list.
#include "private/vemo_log.h"
#include "vemo_service_conf.h"
#include "vemo_svcconf.h"

// Checks a port record, duplicates it with NewPortRecord and links the copy in front of *ppList,
// so records added in turn end up in reverse order. The protocol needs bit 0 or bit 1, and end is
// compared with begin only for a range. A failure leaves the list unchanged.
extern "C" int service_compose_port_info(const VEMO_SERVICE_CONF_PORT *pPort, VEMO_SERVICE_CONF_PORT **ppList)
{
    if (!pPort || !ppList || (pPort->direction != 0 && pPort->direction != 1) ||
        (pPort->is_range != 0 && pPort->is_range != 1) || (pPort->protocol & 3) == 0 ||
        (pPort->is_range && pPort->end < pPort->begin)) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        VEMO_LOG_ERRSTATE("Bad Parameters!");
        return -1;
    }
    VEMO_SERVICE_CONF_PORT *rec =
        vemo::NewPortRecord(pPort->direction, pPort->is_range, pPort->protocol, pPort->begin, pPort->end);
    if (!rec) {
        VEMO_LOG_ERRSTATE("Failed to allocate VEMO_SERVICE_CONF_PORT! ");
        return -1;
    }
    rec->next = *ppList;
    *ppList = rec;
    return 0;
}
