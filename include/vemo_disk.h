/* Disk names and paths: where a disk sits (bay, kind of port, expansion
 * unit, partition), the partition names and paths of a disk, the fixed
 * system and first data devices, the numbers the box shows for its USB and
 * eSATA disks, and the container index and slot of a disk.
 *
 * Device names: whole disks are "sd" followed by letters (one letter for
 * internal, eSATA, USB and cache disks; port letter and disk letter behind
 * an expansion unit: sdga); a partition appends its decimal number (sda3,
 * sdga2); a digit 0 belongs to the name; paths put "/dev/" in front. Names
 * beginning "isd" and "vemoboot" are disks of their own kinds.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md). */
#ifndef VEMO_DISK_H
#define VEMO_DISK_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The kind of port a disk hangs on (external_disk_port_check). */
typedef enum {
    DISK_PORT_TYPE_INVALID = 0,  /* not a disk name */
    DISK_PORT_TYPE_INTERNAL = 1, /* internal bay */
    DISK_PORT_TYPE_ESATA = 2,    /* eSATA port */
    DISK_PORT_TYPE_EUNIT = 3,    /* behind an expansion unit on an eSATA port */
    DISK_PORT_TYPE_USB = 4,      /* USB port */
    DISK_PORT_TYPE_VEMOBOOT = 5, /* the boot device ("vemoboot...") */
    DISK_PORT_TYPE_ISD = 6,      /* isd device ("isd...") */
    DISK_PORT_TYPE_CACHE = 7,    /* cache port */
    DISK_PORT_TYPE_NONE = 8      /* none of the configured ports */
} DISK_PORT_TYPE;

/* The container kind of a disk; one bit each, OR-ed into masks. */
typedef enum {
    DISK_CONTAINER_INTERNAL = 1,
    DISK_CONTAINER_EUNIT = 2,
    DISK_CONTAINER_USB = 4,
    DISK_CONTAINER_ESATA = 8,
    DISK_CONTAINER_CACHE = 32
} DISK_CONTAINER;

/* Where a disk or partition sits; caller storage filled by disk_path_parse. */
typedef struct {
    int diskIdx;   /* 1-based: the letter after "sd" ('a' = 1), or behind an
                      expansion unit the place in the unit's disk list + 1 */
    int container; /* DISK_CONTAINER bit */
    int cnrIdx;    /* expansion unit: the port letter ('a' = 1); else 0 */
    int partNum;   /* partition number; 0 for a whole disk */
} DISK_PATH_INFO;

/* Key=value tables of the external disks: device name to GUID, and the
 * number the box shows for a disk to its GUID. */
#define DISK_USB_GUID_TABLE "/tmp/usbguidtab"
#define DISK_ESATA_GUID_TABLE "/tmp/esataguidtab"
#define DISK_USB_NO_GUID_MAP "/usr/vemo/etc/usbno_guid.map"
#define DISK_ESATA_NO_GUID_MAP "/usr/vemo/etc/esatano_guid.map"

/* Fills `pInfo` for a disk name or path, with or without "/dev/" and
 * partition number. 0; -1 for a missing argument (0x0D00) or a name that is
 * no disk (logged, error state untouched). A partition of an expansion-unit
 * disk gets the index of its whole disk. */
int disk_path_parse(const char *szPath, DISK_PATH_INFO *pInfo);

/* The DISK_CONTAINER bit of a port type into `*pContainer`: 1 -> 1,
 * 2 -> 8, 3 -> 2, 4 -> 4, 7 -> 32. -1 for port types without a container
 * (the output is left alone). */
int disk_port_type_to_container(DISK_PORT_TYPE portType, int *pContainer);

/* Splits a partition name or path into its disk part (written into
 * `szDiskName`, `cbDiskName` bytes) and its number. The partition number;
 * 0 for a whole disk; -1 on failure (0x0D00 for bad arguments). */
int disk_partition_num_get(const char *szPartPath, char *szDiskName, size_t cbDiskName);

/* Copies the path cut at its first decimal digit (/dev/sdga3 -> /dev/sdga)
 * into `szDiskPath`; `cbDiskPath` must exceed the path's length. 0 / -1
 * (the error state is not set). */
int disk_partition_num_remove(const char *szPartPath, char *szDiskPath, size_t cbDiskPath);

/* "sda" and 3 give "sda3" (a leading "/dev/" of the disk is dropped). The
 * boot device and partition numbers below 1 are refused, and so is a name
 * that does not fit the buffer (it is left empty). 0 / -1. */
int disk_device_partition_name_get(const char *szDiskPath, int partNum, char *szPartName, size_t cbPartName);

/* As disk_device_partition_name_get with "/dev/" in front: /dev/sda3. */
int disk_device_partition_path_get(const char *szDiskPath, int partNum, char *szPartPath, size_t cbPartPath);

/* The system partition's device: /dev/md0 with RAID support, else
 * /dev/sda1. 0 / -1 (also when the path does not fit the buffer). */
int disk_sys_device_path_get(char *szDevPath, size_t cbDevPath);

/* The first data device: /dev/md2 with RAID support, else /dev/sda3. */
int disk_first_data_device_path_get(char *szDevPath, size_t cbDevPath);

/* The number the box shows for a USB (port type 4) or eSATA (2) disk, by
 * its device name (sdq). `*pNumber` is -1 unless found. 0 / -1 (0x0D00,
 * 0x2000 for other port types and unknown disks). */
int disk_dev_get_postfix_number(const char *szDevName, int *pNumber, DISK_PORT_TYPE portType);

/* The same by the disk's GUID text. 0 / -1. */
int disk_guid_get_postfix_number(const char *szGuid, int *pNumber, DISK_PORT_TYPE portType);

/* The container index (0 for the box itself, else the expansion unit's
 * index) and the 1-based slot of a disk. 0 / -1. */
int disk_get_cnridx_shift(const DISK_PATH_INFO *pInfo, const char *szPath, int *pCnrIdx, int *pSlot);

#ifdef __cplusplus
}
#endif

#endif
