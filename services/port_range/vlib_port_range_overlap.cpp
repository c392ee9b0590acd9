// VLIBPortRangeOverlap: adds the intersection of two port-range sets to a third.
#include "private/vemo_log.h"
#include "vemo_port_range.h"

extern "C" int VLIBPortRangeOverlap(const VLIB_PORT_RANGE *pA, const VLIB_PORT_RANGE *pB, VLIB_PORT_RANGE *pC)
{
    if (!pA || !pB || !pC) {
        VEMO_LOG("Bad parameters.");
        return -1;
    }
    // Both lists ascend: walk them together, advancing the one that ends first.
    const VEMO_SERVICE_CONF_PORT *a = pA->pList, *b = pB->pList;
    while (a && b) {
        unsigned aBegin = static_cast<unsigned>(a->begin), aEnd = static_cast<unsigned>(a->end);
        unsigned bBegin = static_cast<unsigned>(b->begin), bEnd = static_cast<unsigned>(b->end);
        unsigned low = aBegin > bBegin ? aBegin : bBegin;
        unsigned high = aEnd < bEnd ? aEnd : bEnd;
        if (low <= high) {
            VEMO_SERVICE_CONF_PORT piece = {};
            piece.begin = static_cast<int>(low);
            piece.end = static_cast<int>(high);
            piece.is_range = low != high;
            if (VLIBPortRangeAdd(pC, &piece) < 0) {
                VEMO_LOG("Failed to VLIBPortRangeAdd().");
                return -1;
            }
        }
        if (aEnd < bEnd) a = a->next;
        else b = b->next;
    }
    return 0;
}
