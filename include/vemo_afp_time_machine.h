/* The Time Machine share.
 *
 * The Time Machine share is the key time_machine_share of
 * /etc/vemoinfo.conf (empty for none), mirrored by time_machine_share_map
 * when it is set; avahi is restarted after each change so that its
 * announcement follows.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md); the keys are written under
 * the lock bit of /etc/vemoinfo.conf. */
#ifndef VEMO_AFP_TIME_MACHINE_H
#define VEMO_AFP_TIME_MACHINE_H

#ifdef __cplusplus
extern "C" {
#endif

/* The size of the Time Machine share name as it is read. */
#define AFP_TIME_MACHINE_SHARE_SIZE 492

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
