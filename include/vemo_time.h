/* The box's time zone and the lines of /etc/ntp.conf.
 *
 * The zone is one name of the collection /usr/share/zoneinfo/Timezone/
 * (compiled zone files, and tzlist mapping each name to its short POSIX
 * zone string). Setting it updates /etc/localtime, "timezone" of
 * /etc/vemoinfo.conf, /etc/TZ, /etc/sysconfig/clock, the process's zone and
 * the kernel's.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md); VEMOZoneSet holds the lock
 * bit of /etc/vemoinfo.conf (0x800), and the zone it gives the process (tzset)
 * is the whole process's. */
#ifndef VEMO_TIME_H
#define VEMO_TIME_H

#ifdef __cplusplus
extern "C" {
#endif

#define VEMO_ZONE_DIR "/usr/share/zoneinfo/Timezone/"
#define VEMO_ZONE_LIST "/usr/share/zoneinfo/Timezone/tzlist"
#define VEMO_CLOCK_CONF "/etc/sysconfig/clock"
#define VEMO_NTP_CONF "/etc/ntp.conf"

/* Sets the zone ("Kwajalein" is taken as "Fiji"). A name is components of
 * [A-Za-z0-9_+-] joined by single '/'. 1, or -1 (0x0D00 no zone, a bad
 * name or no such zone file; 0x8000 the zone file not copied; 0x0B00 the
 * clock file not written; the lock's code). */
int VEMOZoneSet(const char *szZone);

/* The "timezone" setting into `szBuf` (`size` bytes); *pLength receives
 * its size with the NUL (0 missing, -1 unreadable). With szBuf NULL and
 * size 0 only the length is asked. 0, or -1 (0x0D00, 0x0100 too small,
 * 0x0400 / 0x0500 lock). */
int time_zone_get(char *szBuf, int size, int *pLength);

/* *pOn = 1 when UTC of /etc/sysconfig/clock is "true" (case ignored), else
 * 0. 0, or -1 when the key cannot be read. */
int VEMOZoneIsDayLightSaving(int *pOn);

/* Replaces the first /etc/ntp.conf line holding `szKey` by `szLine`,
 * appends `szLine` when no line holds it, or with szLine NULL deletes that
 * line. 0, or -1 (0x0D00 no key, a line holding CR or LF). */
int time_update_conf(const char *szKey, const char *szLine);

#ifdef __cplusplus
}
#endif

#endif
