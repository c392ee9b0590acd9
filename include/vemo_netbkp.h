/* The network backup service: whether it is enabled, and starting and
 * stopping its daemons.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md); netbkp_is_enabled reads
 * under the lock bit of /etc/vemoinfo.conf (0x800). */
#ifndef VEMO_NETBKP_H
#define VEMO_NETBKP_H

#ifdef __cplusplus
extern "C" {
#endif

/* Actions of netbkp_service. */
#define NETBKP_SERVICE_STOP 1
#define NETBKP_SERVICE_START 2

/* 1 when the network backup service is enabled (runnetbkp="yes"), else 0. */
int netbkp_is_enabled(void);

/* Stops (1) or starts (2) the network backup daemons. 0, or -1 (0x0D00
 * bad action, 0x0A00 the SSH capability cannot be read, or the error of a
 * script that could not be run). */
int netbkp_service(int action);

#ifdef __cplusplus
}
#endif

#endif
