/* The port kind of a disk, decided from its kernel name and the port bit
 * masks of /etc.defaults/vemoinfo.conf (usbportcfg, esataportcfg,
 * internalportcfg, cacheportcfg: bit n stands for "sd" followed by 'a' + n),
 * and the disks of one port kind.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md); the port masks are read once
 * and kept for the process. */
#ifndef VEMO_EXTERNAL_H
#define VEMO_EXTERNAL_H

#include "vemo_disk.h"
#include "vlibc_szlist.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The port kind of a disk name or path (partitions count as their disk);
 * DISK_PORT_TYPE_INVALID (0) for a missing argument or a name that is no
 * disk, and while the port masks cannot be read. */
DISK_PORT_TYPE external_disk_port_check(const char *szDevPath);

/* The same for a bare device name (sdq, isd1). */
DISK_PORT_TYPE external_disk_port_check_by_name(const char *szName);

/* Writes the names of all disks that expansion units list (sdga sdgb ...),
 * each followed by one blank, into `szBuf` (`cbBuf` bytes, cleared first).
 * With `blOpenCheck` only disks whose device opens read-write count.
 * 0 when at least one disk was listed; -1 otherwise (0x0D00 for a missing
 * buffer, 0xBE00 when the names do not fit: what was written stays). */
int external_disk_port_enum_eunit(int blOpenCheck, char *szBuf, int cbBuf);

/* Pushes the names of the disks of one port kind onto `*ppList` (which may
 * move) and sorts it in byte order. 0 / -1. */
int external_disk_port_enum(DISK_PORT_TYPE portType, SzList **ppList);

/* Writes the names of the disks of one port kind, each followed by one
 * blank, into `szBuf` (`cbBuf` bytes, always cleared first). 0 / -1. */
int external_disk_port_enum_simple(DISK_PORT_TYPE portType, char *szBuf, int cbBuf);

#ifdef __cplusplus
}
#endif

#endif
