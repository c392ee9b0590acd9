/* The DNS writers: the static server list, the DNS mode, and
 * /etc/resolv.conf made from the active source (the static list, PPPoE, or
 * the DHCP client); they reach the DDNS and PPPoE services.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md); net_dns_update holds the
 * lock bit FILE_LOCK_HOST exclusive. */
#ifndef VEMO_NET_DNS_H
#define VEMO_NET_DNS_H

#include "vlibc_szlist.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One server as the whole static DNS list (then static mode). 0, or -1
 * (0x0D00 empty or not an address). */
int net_dns_set(const char *szServer);

/* Writes the static DNS list and switches to static mode. 0, or -1 (0x0D00
 * no list, an empty item or one that is no address; 0x0900; 0x2800). */
int net_dns_list_set(SzList *pServers);

/* Sets "dns_mode" ("static" or "auto") and regenerates /etc/resolv.conf.
 * 0, or -1 (0x0D00). */
int net_dns_mode_set(const char *szMode);

/* Regenerates /etc/resolv.conf from the active source (the static list,
 * PPPoE, or the DHCP client); it is replaced by rename, never missing or
 * half-written. The static list is consumed once applied or found equal.
 * 0, or -1. */
int net_dns_update(void);

#ifdef __cplusplus
}
#endif

#endif
