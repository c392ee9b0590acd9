/* The mounted volumes of the box: the record of a mounted volume, and the
 * listing of the internal volumes.
 *
 * Data lives under volume roots: internal volumes at /volumeN and
 * /volumeXN (snapshots at /volumeN.snap_M), USB disks at
 * /volumeUSBN/usbshare..., eSATA disks at /volumeSATAN/satashare... . These
 * functions list the mounted internal volumes with their device and free
 * space, and find the mounted volume of a path (a path's volume root:
 * vemo_volume_path.h; the USB and eSATA volumes: vemo_volume_external.h).
 *
 * Threads and processes: the SDK's rule (docs/architecture.md). */
#ifndef VEMO_VOLUME_INTERNAL_H
#define VEMO_VOLUME_INTERNAL_H

#include "vemo_volume_path.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Container types of volume nodes: those of the storage space of an
 * internal volume (mixed, internal disks only, expansion units only), and
 * the one of a USB or eSATA volume from volume_mount_vol_info_get. */
#define VOLUME_CONTAINER_MIXED 1
#define VOLUME_CONTAINER_INTERNAL 2
#define VOLUME_CONTAINER_EUNIT 4
#define VOLUME_CONTAINER_EXTERNAL 8

/* One mounted volume; every node is one zeroed heap block, the list is
 * freed with volume_mount_vol_info_free. Sizes in bytes. */
typedef struct _tag_VEMOVOLINFOLIST_ {
    int volNum;                      /* N of the root (0 for a whole-disk eSATA volume) */
    int volType;                     /* VOLUME_TYPE bit */
    int containerType;               /* VOLUME_CONTAINER_* (0 for external volumes of the
                                        all-volume enumeration) */
    int fsType;                      /* FS_TYPE code (vemo_fs.h), -1 when not mounted */
    char szDevice[32];               /* the device */
    int mounted;                     /* 1 mounted, 0 not */
    char szMountPath[32];            /* the volume root */
    unsigned long long ullAvailable; /* bytes available (0 when not mounted) */
    unsigned long long ullTotal;     /* bytes of the file system (0 when not mounted) */
    int usable;                      /* 1 when mounted read-write and healthy */
    struct _tag_VEMOVOLINFOLIST_ *next;
} VEMOVOLINFOLIST;

/* The mounted internal volumes, sorted by number (only the first one with
 * `blOnlyFirst`). NULL when there is none or on failure. */
VEMOVOLINFOLIST *volume_mount_vol_info_enum(int blOnlyFirst);

/* Fills `pInfo` (caller storage; may be NULL for internal volumes) with the
 * mounted volume that holds the absolute path `szPath`; its `next` is left
 * alone. 0; -1 with 0x0D00 (bad path), 0x0200 or 0x0600 (no such mounted
 * volume). */
int volume_mount_vol_info_get(const char *szPath, VEMOVOLINFOLIST *pInfo);

/* Frees every node of the list; NULL is accepted. */
void volume_mount_vol_info_free(VEMOVOLINFOLIST *pList);

#ifdef __cplusplus
}
#endif

#endif
