/* AFP settings: the transports the AFP daemon is started with and whether
 * it runs.
 *
 * The first line of /usr/vemo/etc/afpd.conf holds the AFP daemon's options
 * as words; its second word "-tcp" and its third word "-ddp" name the
 * enabled transports.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md); the transports are read
 * under the lock bit FILE_LOCK_APPLE (shared). */
#ifndef VEMO_AFP_SETTINGS_H
#define VEMO_AFP_SETTINGS_H

#ifdef __cplusplus
extern "C" {
#endif

#define AFPD_CONF "/usr/vemo/etc/afpd.conf"
#define AFPD_PID_FILE "/var/run/afpd.pid"

/* The AFP transports named on the first line of /usr/vemo/etc/afpd.conf. */
typedef enum { AFP_TRANSPORT_TCP = 1, AFP_TRANSPORT_DDP = 2 } AFP_TRANSPORT;

/* The AFP_TRANSPORT bits, or -1 on failure (0x0400 lock, 0x0900 open,
 * 0x4000 a first line of fewer than three words, 0x0500 unlock). */
int afputil_query_network(void);

/* 1 when AFP is enabled (runafp present and not "no") and its daemon is
 * alive, else 0. */
int afputil_is_running(void);

#ifdef __cplusplus
}
#endif

#endif
