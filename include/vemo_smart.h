/* S.M.A.R.T. command interfaces: one shape for the transports that carry an
 * ATA command to a disk (the IDE/libata drive-command ioctl, the Marvell SoC
 * SATA pass-through, the SCSI/ATA Translation ATA PASS-THROUGH (16) over
 * SG_IO, and a SCSI/SAS placeholder that fails every command), the choice of
 * a disk's interface, and the operations built on it: enable S.M.A.R.T.,
 * read the attribute values and thresholds, read the firmware revision and
 * serial number, and format an attribute's raw value.
 *
 * Pages are 512 bytes in the byte order of the ATA standard (16-bit fields
 * little-endian, as on every target of the system).
 *
 * Threads and processes: the SDK's rule (docs/architecture.md). */
#ifndef VEMO_SMART_H
#define VEMO_SMART_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Command numbers of a command interface. */
typedef enum {
    SMART_CMD_ENABLE = 0,           /* SMART ENABLE OPERATIONS; no data */
    SMART_CMD_READ_VALUES = 1,      /* SMART READ DATA; 512 bytes */
    SMART_CMD_READ_THRESHOLDS = 2,  /* SMART READ THRESHOLDS; 512 bytes */
    SMART_CMD_READ_LOG = 3,         /* SMART READ LOG of the self-test log (6); 512 bytes */
    SMART_CMD_CHECK_POWER_MODE = 4, /* CHECK POWER MODE; one byte: the power mode */
    SMART_CMD_IDLE = 5,             /* IDLE with the timer in the buffer's first byte (Marvell) */
    SMART_CMD_STANDBY_NOW = 6,      /* STANDBY IMMEDIATE; no data */
    SMART_CMD_IDENTIFY = 7,         /* IDENTIFY DEVICE; 512 bytes */
    SMART_CMD_PIDENTIFY = 8,        /* IDENTIFY PACKET DEVICE; 512 bytes */
    SMART_CMD_PROBE = 9,            /* the transport is called without a command */
    /* Commands of the SCSI interface only; 512 bytes each. */
    SCSI_STD_INQUIRY = 10,
    SCSI_UNIT_SERIAL_NUM = 11,
    SCSI_GET_TEMP = 15,
    SCSI_MODE_SELECT = 18,
    SCSI_MOD_SENSE_CURRENT = 19,
    SCSI_MOD_SENSE_CHANGABLE = 20
} SMART_COMMAND;

/* Carries one command to the disk open on `fd`; `pBuf` holds 512 bytes for
 * data commands. 0, or -1. */
typedef int (*SMART_COMMAND_INTERFACE)(int fd, int command, void *pBuf);

/* Answers of disk_interface_type_get. */
#define DISK_INTERFACE_ATA 0
#define DISK_INTERFACE_SAT 1
#define DISK_INTERFACE_SAS 2

#define SMART_PAGE_SIZE 512
#define SMART_ATTRIBUTE_COUNT 30
/* Size a text buffer of the raw-value functions needs at least. */
#define SMART_RAW_TEXT_SIZE 32

/* The firmware revision and serial number fields of IDENTIFY DEVICE data. */
#define SMART_IDENTITY_SERIAL_OFFSET 20
#define SMART_IDENTITY_SERIAL_LEN 20
#define SMART_IDENTITY_FIRMWARE_OFFSET 46
#define SMART_IDENTITY_FIRMWARE_LEN 8

/* Attribute ids of the disk temperature. */
#define SMART_ATTR_TEMPERATURE 194
#define SMART_ATTR_AIRFLOW_TEMPERATURE 190

/* One attribute entry of SMART READ DATA (12 bytes). */
typedef struct __attribute__((packed)) {
    uint8_t id;      /* 0 marks an unused entry */
    uint16_t flags;  /* little-endian */
    uint8_t current; /* current value */
    uint8_t worst;   /* worst value */
    uint8_t raw[6];  /* raw value, least significant byte first */
    uint8_t reserved;
} SMART_ATTRIBUTE;

/* SMART READ DATA (512 bytes). */
typedef struct __attribute__((packed)) {
    uint16_t revision;
    SMART_ATTRIBUTE attr[SMART_ATTRIBUTE_COUNT]; /* from byte 2 */
    uint8_t offlineStatus;                       /* byte 362 */
    uint8_t selfTestStatus;                      /* byte 363 */
    uint16_t offlineTime;                        /* byte 364: off-line collection time */
    uint8_t vendorSpecific;                      /* byte 366 */
    uint8_t offlineCapability;                   /* byte 367 */
    uint16_t smartCapability;                    /* byte 368 */
    uint8_t reserved[141];
    uint8_t checksum; /* byte 511: the page sums to 0 */
} SMART_VALUES;

/* One entry of SMART READ THRESHOLDS (12 bytes). */
typedef struct __attribute__((packed)) {
    uint8_t id;
    uint8_t threshold;
    uint8_t reserved[10];
} SMART_THRESHOLD;

/* SMART READ THRESHOLDS (512 bytes). */
typedef struct __attribute__((packed)) {
    uint16_t revision;
    SMART_THRESHOLD thres[SMART_ATTRIBUTE_COUNT]; /* from byte 2 */
    uint8_t reserved[149];
    uint8_t checksum; /* byte 511 */
} SMART_THRESHOLDS;

/* The transports. */
int smartctl_ata_command_interface(int fd, int command, void *pBuf); /* -1: 0x6C00 */
int smartctl_marvell_command_interface(int fd, int command, void *pBuf);
int smartctl_sat_command_interface(int fd, int command, void *pBuf);
int smartctl_scsi_command_interface(int fd, int command, void *pBuf); /* always -1 */

/* The disk's interface kind: DISK_INTERFACE_ATA for every disk. */
int disk_interface_type_get(const char *szDevPath);

/* 1 when the disk's SCSI host is driven by the Marvell SoC SATA driver
 * (proc_name "mvSata"), 0 when not, -1 on failure. */
int disk_is_mv_soc_driver(const char *szDev);

/* The command interface of the disk. */
SMART_COMMAND_INTERFACE smartctl_command_interface_get(const char *szDevPath);

/* Enables S.M.A.R.T. on the disk open on `fd`. 0 / -1. */
int smartctl_enable(const char *szDevPath, int fd);

/* Reads the attribute values (512 bytes into pValues) and, when
 * pThresholds is given, the thresholds (512 bytes, checksum verified).
 * S.M.A.R.T. is enabled and the values read again when the first read
 * fails. 0 / -1. */
int SmartDataRead(const char *szDevPath, void *pValues, void *pThresholds);

/* The firmware revision (cbFirm at least 9) and serial number (cbSerial at
 * least 21) of the disk, trimmed. 0 / -1. */
int SmartFirmAndSerialRead(const char *szDevPath, char *szFirm, size_t cbFirm, char *szSerial, size_t cbSerial);

/* Formats the raw value of an attribute entry into szText (at least
 * SMART_RAW_TEXT_SIZE bytes) by the byte order of the format name
 * ("msec24hour32", "raw64", "hex64", anything else the default) and returns
 * it; -1 for bad arguments. */
long long smartctl_attrib_raw_value_parse(char *szText, const SMART_ATTRIBUTE *pEntry, const char *szFormat);

/* The default form: temperatures (190, 194) print raw byte 0, other ids
 * the six raw bytes. Returns the value; -1 for bad arguments. */
long long smartctl_attrib_raw_value_default(char *szText, const SMART_ATTRIBUTE *pEntry);

/* The default raw value of the first entry of a values page whose id is
 * `attrId` (SMART_ATTR_TEMPERATURE or SMART_ATTR_AIRFLOW_TEMPERATURE), or -1
 * when no entry has it. */
int smartctl_attrib_temperature_get(const void *pValues, int attrId);

#ifdef __cplusplus
}
#endif

#endif
