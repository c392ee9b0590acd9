// VLIBPortRangeJoin: adds every range of one port-range set to another.
#include "private/vemo_log.h"
#include "vemo_port_range.h"

// Feeds the ranges of pOther one by one to VLIBPortRangeAdd, which merges them into pSet; those
// added before a failure remain.
extern "C" int VLIBPortRangeJoin(VLIB_PORT_RANGE *pSet, const VLIB_PORT_RANGE *pOther)
{
    if (!pSet || !pOther) {
        VEMO_LOG("Bad parameters.");
        return -1;
    }
    for (const VEMO_SERVICE_CONF_PORT *p = pOther->pList; p; p = p->next) {
        // A copy, because VLIBPortRangeAdd may write to the record it is given.
        VEMO_SERVICE_CONF_PORT range = *p;
        range.next = nullptr;
        if (VLIBPortRangeAdd(pSet, &range) < 0) {
            VEMO_LOG("Failed to VLIBPortRangeAdd().");
            return -1;
        }
    }
    return 0;
}
