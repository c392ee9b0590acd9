// VLIBPortRangeAdd: inserts a range into a port-range set, merging.
#include <stdlib.h>

#include "private/vemo_log.h"
#include "vemo_port_range.h"
#include "vemo_svcconf.h"

extern "C" int VLIBPortRangeAdd(VLIB_PORT_RANGE *pSet, VEMO_SERVICE_CONF_PORT *pRange)
{
    if (!pSet || !pRange) {
        VEMO_LOG("Bad parameters.");
        return -1;
    }
    if (!pRange->is_range) pRange->end = pRange->begin;
    unsigned begin = static_cast<unsigned>(pRange->begin);
    unsigned end = static_cast<unsigned>(pRange->end);
    // The first range that does not end more than one port before the new one.
    VEMO_SERVICE_CONF_PORT **link = &pSet->pList;
    while (*link && static_cast<unsigned>((*link)->end) + 1 < begin) link = &(*link)->next;
    VEMO_SERVICE_CONF_PORT *at = *link;
    if (at && static_cast<unsigned>(at->begin) < begin) begin = static_cast<unsigned>(at->begin);
    VEMO_SERVICE_CONF_PORT *rec = vemo::NewPortRecord(0, 0, 0, static_cast<int>(begin), static_cast<int>(end));
    if (!rec) {
        VEMO_LOG("Out of memory");
        return -1;
    }
    rec->next = at;
    *link = rec;
    pSet->count++;
    // Swallow the ranges that now overlap or touch the new one.
    while (rec->next && static_cast<unsigned>(rec->next->begin) <= static_cast<unsigned>(rec->end) + 1) {
        VEMO_SERVICE_CONF_PORT *gone = rec->next;
        if (static_cast<unsigned>(gone->end) > static_cast<unsigned>(rec->end)) rec->end = gone->end;
        rec->next = gone->next;
        free(gone);
        pSet->count--;
    }
    rec->is_range = rec->end != rec->begin;
    return 0;
}
