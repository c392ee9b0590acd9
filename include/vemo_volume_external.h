/* The volumes of USB and eSATA disks, the listing of the volumes of every
 * kind, and whether the volume of a path can be written.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md). */
#ifndef VEMO_VOLUME_EXTERNAL_H
#define VEMO_VOLUME_EXTERNAL_H

#include "vemo_volume_internal.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The volumes of the kinds in `typeMask` (VOLUME_TYPE bits, 0 means 1):
 * internal ones sorted, USB and eSATA ones in front of them. With
 * `blOnlyFirst` the first volume found alone. NULL when none. */
VEMOVOLINFOLIST *volume_mount_vol_all_enum(int blOnlyFirst, int typeMask);

/* 1 when the volume that holds the path is mounted read-write and healthy;
 * 0 when not, or when it cannot be told (0x0D00, 0xBE00, or the code of the
 * failed lookup). */
int volume_is_writable(const char *szPath);

/* The volumes of USB disks and of eSATA disks, put in front of `pList`
 * (with `blOnlyFirst`, nothing is added to a list that holds a volume, and
 * at most one volume is added). The new head of the list. */
VEMOVOLINFOLIST *volume_mount_vol_usb_enum(int blOnlyFirst, VEMOVOLINFOLIST *pList);
VEMOVOLINFOLIST *volume_mount_vol_sata_enum(int blOnlyFirst, VEMOVOLINFOLIST *pList);

#ifdef __cplusplus
}
#endif

#endif
