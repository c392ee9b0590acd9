/* AFP settings and the Time Machine share.
 *
 * The first line of /usr/vemo/etc/afpd.conf holds the AFP daemon's options
 * as words; its second word "-tcp" and its third word "-ddp" name the
 * enabled transports. The Time Machine share is the key time_machine_share
 * of /etc/vemoinfo.conf (empty for none), mirrored by time_machine_share_map
 * when it is set; avahi is restarted after each change so that its
 * announcement follows.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md); the transports are read
 * under the lock bit FILE_LOCK_APPLE (shared), the Time Machine keys written
 * under the lock bit of /etc/vemoinfo.conf. */
#ifndef VEMO_AFP_H
#define VEMO_AFP_H

#ifdef __cplusplus
extern "C" {
#endif

#define AFPD_CONF "/usr/vemo/etc/afpd.conf"
#define AFPD_PID_FILE "/var/run/afpd.pid"
/* The size of the Time Machine share name as it is read. */
#define AFP_TIME_MACHINE_SHARE_SIZE 492

/* The AFP transports named on the first line of /usr/vemo/etc/afpd.conf. */
typedef enum { AFP_TRANSPORT_TCP = 1, AFP_TRANSPORT_DDP = 2 } AFP_TRANSPORT;

/* The AFP_TRANSPORT bits, or -1 on failure (0x0400 lock, 0x0900 open,
 * 0x4000 a first line of fewer than three words, 0x0500 unlock). */
int afputil_query_network(void);

/* 1 when AFP is enabled (runafp present and not "no") and its daemon is
 * alive, else 0. */
int afputil_is_running(void);

/* Copies the Time Machine share name into szBuf (`size` bytes). 1 copied,
 * 0 none set (szBuf empty), -1 on error (0x0D00; 0x0100 when the name does
 * not fit, szBuf then empty). */
int afputil_time_machine_get(char *szBuf, int size);

/* Makes szShare the Time Machine share when szCurrent is NULL or names the
 * present one (case ignored), and restarts avahi. 0, or -1 (0x0D00). */
int afputil_time_machine_set(const char *szCurrent, const char *szShare);

/* Clears the Time Machine share when it is szShare (case ignored), and
 * restarts avahi. 0, or -1 (0x0D00). */
int afputil_time_machine_del(const char *szShare);

#ifdef __cplusplus
}
#endif

#endif
