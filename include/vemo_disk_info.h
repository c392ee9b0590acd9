/* Plain facts about one disk: its record (where it sits, device path, model,
 * size, temperature), whether it exists, its size, the size of a USB disk,
 * one raw sector, whether an internal disk carries swap, and the progress of
 * a background dd copy of a disk.
 *
 * Devices are always opened read-only. Sizes of the record are bytes; the
 * other sizes are 512-byte sectors or MiB where stated.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md); disk_assign_to_swap writes
 * /etc/vemoinfo.conf under its lock bit (0x800), and the swap query remembers
 * its first call for the process. */
#ifndef VEMO_DISK_INFO_H
#define VEMO_DISK_INFO_H

#include <stddef.h>

#include "vemo_disk.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Setting of /etc/vemoinfo.conf: the diskIdx of the internal disks that
 * carry swap, decimal, separated by single blanks ("1 2 4"); a copy of the
 * value is kept in /tmp/swap_disks. */
#define DISK_SWAP_DISKS_KEY "swap_disks"

/* Progress file of a background dd copy of a disk:
 * /tmp/vemodd.<device name>.<pid of the copying process>, one line
 * "%llu/%llu\n" of bytes copied / bytes to copy. */
#define DISK_DD_PROGRESS_PREFIX "/tmp/vemodd."

/* Operations of disk_assign_to_swap. */
#define DISK_SWAP_ADD 0
#define DISK_SWAP_REMOVE 1

/* One disk; one heap block, zeroed at allocation, made by disk_info_get and
 * freed with disk_info_free. */
typedef struct {
    DISK_PATH_INFO pathInfo;    /* where the disk (or the partition asked for) sits */
    char szDevPath[128];        /* the whole-disk device path (/dev/sdc) */
    char szModel[128];          /* /sys/block/<name>/device/model without its newline */
    unsigned long long ullSize; /* bytes, a whole number of 512-byte sectors */
    int temperature;            /* degrees Celsius; -1 when unknown */
} DISK_INFO;

/* Makes the record of the disk of a disk or partition path into *ppInfo.
 * 1 made; 0 when the device is absent (open fails with ENXIO); -1 failure. */
int disk_info_get(const char *szPath, DISK_INFO **ppInfo);

/* Frees a record of disk_info_get; NULL accepted. */
void disk_info_free(DISK_INFO *pInfo);

/* The model text of the disk (first line of its sysfs model file). 0 / -1. */
int disk_lnx_disk_get_model(const char *szDevPath, char *szModel, size_t cbModel);

/* Degrees Celsius from S.M.A.R.T. (attribute 194, else 190); 0 for readings
 * above 200; -1 when unknown or the disk is not running. */
int disk_temperature_get(const char *szDevPath);

/* 1 when /sys/block/<name>/device/state begins "running", else 0. The path
 * is "/dev/" followed by the name. */
int disk_device_state_is_running(const char *szDevPath);

/* 1 when the device opens and answers the size request; 0 when not; -1 for
 * a missing argument (0x0D00). */
int disk_is_exist(const char *szDevPath);

/* The size in 512-byte sectors into *pullSectors. 1; 0 when the device is
 * absent (ENXIO); -1 failure. */
int disk_size_get(const char *szDevPath, unsigned long long *pullSectors);

/* The size in MiB of the USB disk /dev/<name> into *pullSizeMB (0 first).
 * 0 / -1 (0x0D00, 0x6C00). */
int disk_usb_get_info(const char *szDevName, unsigned long long *pullSizeMB);

/* Reads 512 bytes of sector `sector` of a device name (sda) or path
 * (/dev/sda) into `pBuf`. 0 / -1 (0x0D00, 0x0900, 0x6C00). */
int VEMOReadOneSectorFromDev(const char *szDev, unsigned int sector, void *pBuf);

/* Adds (DISK_SWAP_ADD) or removes (DISK_SWAP_REMOVE) an internal disk in
 * the swap_disks setting, under the lock of /etc/vemoinfo.conf. 0 / -1. */
int disk_assign_to_swap(const char *szDiskPath, int op);

/* 1 when the internal disk is one of the swap disks; 0 when not or when the
 * disk is not internal; 2 when no swap list is known; -1 failure. */
int disk_is_assigned_to_swap(const char *szDiskPath);

/* Finds the progress file of a live dd copy of the device. Files of copies
 * that are gone are deleted on the way. The file's path goes into szFile
 * (when given, cut to cbFile) and the pid into *pPid (when given). 0, or -1
 * when no live copy has a file. */
int disk_dd_progress_file_find(const char *szDevPath, char *szFile, size_t cbFile, int *pPid);

/* Kills (SIGKILL) the live dd copy of the device. Only a dd process that
 * copies that device, named by a regular root-owned progress file, is
 * signalled. 0 (also when no copy runs), -1 when the signal fails. */
int disk_dd_kill(const char *szDevPath);

/* The progress of the live dd copy of the device in MiB. 0 (the outputs
 * untouched when no copy runs); -1 for missing arguments or an unreadable
 * progress line. */
int disk_dd_status_get(const char *szDevPath, unsigned long long *pullDoneMB, unsigned long long *pullTotalMB);

#ifdef __cplusplus
}
#endif

#endif
