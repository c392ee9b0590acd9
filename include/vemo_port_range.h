/* Port-range sets and the port-conflict check run before a service section
 * is written: the asked ports against the port-forward rules, the
 * firewall's services, the built-in daemons' ports of /etc/vemoinfo.conf
 * and the ports in use.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md). */
#ifndef VEMO_PORT_RANGE_H
#define VEMO_PORT_RANGE_H

#include "vemo_service_conf.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A set of ports: ranges sorted by begin port, disjoint, no two adjacent.
 * Only begin, end and is_range of the records are used (end equals begin
 * for a single port). The set owns its records. */
typedef struct {
    int count;                     /* number of ranges */
    VEMO_SERVICE_CONF_PORT *pList; /* the ranges in ascending order */
} VLIB_PORT_RANGE;

/* Sources of service_is_port_conflict (bit 0x1 plays no part). */
#define PORT_CONFLICT_PORT_FORWARD 0x2 /* /etc/portforward/rule.conf */
#define PORT_CONFLICT_FIREWALL 0x4     /* the firewall's service list */
#define PORT_CONFLICT_DAEMONS 0x8      /* built-in daemon ports of /etc/vemoinfo.conf */
#define PORT_CONFLICT_IN_USE 0x10      /* sockets in use */

/* A new empty set, or NULL. */
VLIB_PORT_RANGE *VLIBPortRangeCreate(void);
/* Frees the set and its ranges; NULL is allowed. */
void VLIBPortRangeFree(VLIB_PORT_RANGE *pSet);
/* Inserts a copy of the range, merging overlapping and adjacent ranges. A
 * record whose is_range is 0 gets its end set to its begin. 0 or -1. */
int VLIBPortRangeAdd(VLIB_PORT_RANGE *pSet, VEMO_SERVICE_CONF_PORT *pRange);
/* Adds every item of a ','-separated list of <n> or <a>:<b>. 0 or -1. */
int VLIBPortRangeImport(VLIB_PORT_RANGE *pSet, const char *szText);
/* Adds every range of pOther to pSet. 0 or -1. */
int VLIBPortRangeJoin(VLIB_PORT_RANGE *pSet, const VLIB_PORT_RANGE *pOther);
/* Adds the intersection of A and B to C (C is not emptied first). 0 or -1. */
int VLIBPortRangeOverlap(const VLIB_PORT_RANGE *pA, const VLIB_PORT_RANGE *pB, VLIB_PORT_RANGE *pC);

/* Adds the port of a /etc/vemoinfo.conf key to the set ("ftplowport" and
 * "ftphighport": the passive range); an empty or missing key adds nothing.
 * 0, or -1. */
int GetServicePort(const char *szKey, VLIB_PORT_RANGE *pSet);

/* Whether the ports text (items <n> or <a>:<b> separated by blanks or
 * commas) for the protocols text ("tcp", "udp", "tcp,udp") conflicts with
 * the sources of `flags` (1..31), the services of the skip text (names
 * separated by blanks or commas) left out. 1 conflict, 0 none, -1 on error.
 * *ppConflict receives the conflicting ports of sources 0x2, 0x4 and 0x8
 * (direction 0, protocol 3); the caller frees it with
 * service_conf_port_list_free in every case. */
int service_is_port_conflict(const char *szSkip, const char *szPorts, const char *szProtocols, int flags,
                             VEMO_SERVICE_CONF_PORT **ppConflict);

#ifdef __cplusplus
}
#endif

#endif
