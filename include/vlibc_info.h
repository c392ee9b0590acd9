/* The box's system information files: /etc/vemoinfo.conf (settings,
 * key="value" lines, written under lock bit 0x800) and
 * /etc.defaults/vemoinfo.conf (fixed capabilities, read only), and the
 * one-value cache files /tmp/<key>.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md); VLIBCINFOSetKeyValue holds
 * the lock bit 0x800, and the fixed capabilities are read once and kept for
 * the process. */
#ifndef VLIBC_INFO_H
#define VLIBC_INFO_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VLIBC_INFO_CONF "/etc/vemoinfo.conf"
#define VLIBC_INFO_DEFAULTS_CONF "/etc.defaults/vemoinfo.conf"
/* The line format of /etc/vemoinfo.conf. */
#define VLIBC_INFO_PAIR_FORMAT "%s=\"%s\"\n"

/* Writes key="value" into /etc/vemoinfo.conf under its lock (exclusive,
 * 5 s). 0, or -1 (0x0D00 bad arguments, a key or value holding a line
 * break, a key holding '='; 0x0400 lock; the rewrite's code). */
int VLIBCINFOSetKeyValue(const char *szKey, const char *szValue);
/* Copies the value of szKey in /etc/vemoinfo.conf to /tmp/<key> (replaced
 * by rename). 0, or -1 (0x0D00 for a key that is empty, holds '/' or is too
 * long for the cache path; the key missing or empty). */
int VLIBCINFOCopyKeyValToTmp(const char *szKey);
/* The first line of /tmp/<key> (without its newline) into szBuf of cbBuf
 * bytes. 0, or -1 (0x0D00, 0x0900 the file cannot be opened). */
int VLIBCINFOGetKeyValFromTmp(const char *szKey, char *szBuf, size_t cbBuf);

/* The number in maxdisks of /etc.defaults/vemoinfo.conf, or 0. */
int VLIBCConfMaxDisksGet(void);
/* 1 when the capability key of /etc.defaults/vemoinfo.conf is "yes"
 * ignoring case, else 0; read at every call. */
int VLIBCConfSupportCheck(const char *szKey);
/* 1 when supportraid is "yes", else 0; read once per process. */
int VLIBCConfSupportRaid(void);
/* 1 when supportraidgroup is "yes", else 0; read once per process. */
int VLIBCConfSupportRaidGroup(void);

#ifdef __cplusplus
}
#endif

#endif
