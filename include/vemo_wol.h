/* Wake-on-LAN of a network interface.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md). */
#ifndef VEMO_WOL_H
#define VEMO_WOL_H

#ifdef __cplusplus
extern "C" {
#endif

/* 1 when the box supports Wake-on-LAN and it is set for the interface
 * (eth0 ...), else 0 (0x0D00 for a NULL name). */
int net_wol_is_enabled(const char *interface);

#ifdef __cplusplus
}
#endif

#endif
