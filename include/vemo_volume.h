/* Volume roots of paths and the mounted volumes of the box.
 *
 * Data lives under volume roots: internal volumes at /volumeN and
 * /volumeXN (snapshots at /volumeN.snap_M), USB disks at
 * /volumeUSBN/usbshare..., eSATA disks at /volumeSATAN/satashare... . These
 * functions reduce a path to its volume root and kind, and list the mounted
 * volumes with their device, free space and whether they can be written.
 *
 * Threads and processes: the SDK's rule (README). */
#ifndef VEMO_VOLUME_H
#define VEMO_VOLUME_H

#ifdef __cplusplus
extern "C" {
#endif

/* The kind of a volume root; one bit each, OR-ed into masks. */
typedef enum {
    VOLUME_TYPE_INTERNAL = 1,   /* /volumeN and its snapshots /volumeN.snap_M */
    VOLUME_TYPE_INTERNAL_X = 2, /* /volumeXN */
    VOLUME_TYPE_USB = 4,        /* /volumeUSBN */
    VOLUME_TYPE_SATA = 8        /* /volumeSATAN */
} VOLUME_TYPE;

/* The volume root of a path; caller storage filled by volume_path_parse. */
typedef struct {
    char szRoot[128]; /* the volume root, without a trailing '/' */
    int volType;      /* its VOLUME_TYPE */
} VOLUME_PATH;

/* The number and kind of a volume root; caller storage filled by
 * volume_path_num_parse. */
typedef struct {
    int volNum;  /* N of the root (0 when no digits follow the prefix) */
    int volType; /* its VOLUME_TYPE */
} VOLUME_NUM;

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

/* Fills `pVolPath` with the volume root of `szPath` and its kind. 0; -1
 * for a path on no volume (not logged), or 0x0D00 for missing arguments. */
int volume_path_parse(const char *szPath, VOLUME_PATH *pVolPath);

/* The number and kind of the volume at the start of `szPath`. 1 parsed;
 * 0 not a supported volume path; -1 (0x0D00) for missing arguments. */
int volume_path_num_parse(const char *szPath, VOLUME_NUM *pVolNum);

/* The mounted internal volumes, sorted by number (only the first one with
 * `blOnlyFirst`). NULL when there is none or on failure. */
VEMOVOLINFOLIST *volume_mount_vol_info_enum(int blOnlyFirst);

/* The volumes of the kinds in `typeMask` (VOLUME_TYPE bits, 0 means 1):
 * internal ones sorted, USB and eSATA ones in front of them. With
 * `blOnlyFirst` the first volume found alone. NULL when none. */
VEMOVOLINFOLIST *volume_mount_vol_all_enum(int blOnlyFirst, int typeMask);

/* Fills `pInfo` (caller storage; may be NULL for internal volumes) with the
 * mounted volume that holds the absolute path `szPath`; its `next` is left
 * alone. 0; -1 with 0x0D00 (bad path), 0x0200 or 0x0600 (no such mounted
 * volume). */
int volume_mount_vol_info_get(const char *szPath, VEMOVOLINFOLIST *pInfo);

/* 1 when the volume that holds the path is mounted read-write and healthy;
 * 0 when not, or when it cannot be told (0x0D00, 0xBE00, or the code of the
 * failed lookup). */
int volume_is_writable(const char *szPath);

/* Frees every node of the list; NULL is accepted. */
void volume_mount_vol_info_free(VEMOVOLINFOLIST *pList);

/* The volumes of USB disks and of eSATA disks, put in front of `pList`
 * (with `blOnlyFirst`, nothing is added to a list that holds a volume, and
 * at most one volume is added). The new head of the list. */
VEMOVOLINFOLIST *volume_mount_vol_usb_enum(int blOnlyFirst, VEMOVOLINFOLIST *pList);
VEMOVOLINFOLIST *volume_mount_vol_sata_enum(int blOnlyFirst, VEMOVOLINFOLIST *pList);

#ifdef __cplusplus
}
#endif

#endif
