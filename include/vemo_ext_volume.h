/* Volumes of external disks: USB disks, SD cards in a card reader and
 * eSATA disks, as the hot-plug handling mounts them (/volumeUSBN/...,
 * /volumeSATAN/...) and shares them ("usbshare", "sdshare", "satashare",
 * "usbbackup", "satabackup"). Sizes are MiB, rounded up.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md). */
#ifndef VEMO_EXT_VOLUME_H
#define VEMO_EXT_VOLUME_H

#include "vemo_volume.h"

#ifdef __cplusplus
extern "C" {
#endif

/* States of a USB disk being prepared, by device name. */
#define USB_DISK_APPLYING_TABLE "/tmp/usbdiskapplying"

/* Health of an external volume. */
#define EXT_VOLUME_STATUS_GOOD 0
#define EXT_VOLUME_STATUS_CORRUPT 1 /* the mount options hold "corrupt" */
#define EXT_VOLUME_STATUS_CRASHED 2 /* the disk or its mount point cannot be read */

/* Kinds of volume_parts_info_get_by_dev. */
#define EXT_VOLUME_KIND_ESATA 0
#define EXT_VOLUME_KIND_USB 1

#define VOLUME_PARTS_MAX 512

/* One mounted volume of an external disk; caller storage. */
typedef struct {
    unsigned long long ullTotalMB; /* size, rounded up */
    unsigned long long ullUsedMB;  /* size less the MiB available to users */
    int status;                    /* EXT_VOLUME_STATUS_* */
    char szShareName[128];
    char szSharePath[128];
    char szFsType[64];      /* type of the mount table ("fuseblk" reads "ntfs") */
    char szDisplayName[64]; /* USB Disk 2, SD Card 1 Partition 2 ... */
    char szMountPoint[128];
} EXT_VOLUME_INFO;

/* One mounted partition of an external disk. */
typedef struct {
    int partNum; /* -1 when the whole disk is mounted */
    unsigned long long ullTotalMB;
    unsigned long long ullUsedMB;
    int status;
    char szShareName[128];
    char szSharePath[128];
    char szFsType[64];
    char szDisplayName[64];
    char szMountPoint[128];
    int valid; /* 1 for a filled entry */
} VOLUME_PART_INFO;

/* The partitions of one external disk. It points into itself: keep it in
 * one heap block and never copy it. */
typedef struct {
    unsigned long long ullSizeMB;          /* the disk's size */
    int status;                            /* 2 unreadable or unnumbered disk; 0 nothing mounted */
    int isBackup;                          /* 1 for a USB backup disk */
    int nParts;                            /* filled entries of parts */
    int number;                            /* the number the box shows for the disk, -1 unknown */
    char szName[64];                       /* "USB Disk 1", "SD Card 1", "External SATA Disk1" */
    char szFsType[64];                     /* file system of an unmounted backup disk */
    char *rgszShareName[VOLUME_PARTS_MAX]; /* entry i: parts[i].szShareName */
    VOLUME_PART_INFO parts[VOLUME_PARTS_MAX];
} VOLUME_PARTS_INFO;

/* Describes the mounted partitions of the disk `szDevName` (sdq) of kind
 * EXT_VOLUME_KIND_USB or EXT_VOLUME_KIND_ESATA into `pInfo` (cleared
 * first). 0; -1 (0x0D00, 0x0200, 0x0900 no mount table). */
int volume_parts_info_get_by_dev(const char *szDevName, VOLUME_PARTS_INFO *pInfo, int kind);

/* Describes the volume of the USB disk `szDevName`: its first mount. 0; -1
 * (0x0D00, 0x0200, 0x0900). */
int VEMODiskUSBDevGetVolInfo(const char *szDevName, EXT_VOLUME_INFO *pInfo);

/* 1 when the USB disk is ready; 0 while it is being prepared ("fail",
 * "fsck", "formatting", "init" in /tmp/usbdiskapplying) or when that table
 * cannot be read. */
int volume_usb_disk_status_get(const char *szDevName);

/* Puts a node for each mounted partition of `pInfo` (the disk
 * `szDevName`) in front of `pList` (only the first with `blOnlyFirst`).
 * The new head. */
VEMOVOLINFOLIST *volume_mount_vol_parts_append(int blOnlyFirst, VEMOVOLINFOLIST *pList, const VOLUME_PARTS_INFO *pInfo,
                                               const char *szDevName);

/* 1 when /tmp/satatab lists an eSATA disk, else 0 (0x0A00 on a read
 * error). */
int sata_dev_enum(void);

/* Describes the volume of the eSATA disk `szDevName` (sdg). 0, also when
 * it is not mounted; -1 (0x0D00, 0x0200, 0x0900 no mount table). */
int sata_get_vol_info(const char *szDevName, EXT_VOLUME_INFO *pInfo);

#ifdef __cplusplus
}
#endif

#endif
