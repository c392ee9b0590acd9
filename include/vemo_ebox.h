/* Expansion units: disk enclosures joined by eSATA, each seen through one
 * or more SATA port-multiplier chips (SCSI hosts under /sys/class/scsi_host
 * with the attributes vemo_pm_info and vemo_pm_gpio).
 *
 * EBOX_HANDLE: one chip or one unit, with 30 operation slots filled by chip
 * kind, role and model; an empty slot means the model lacks the feature.
 * EBOX_HOST_INFO: one unit of the list of ebox_host_info_enum. */
#ifndef VEMO_EBOX_H
#define VEMO_EBOX_H

#include <stddef.h>

#include "vlibc_szlist.h"

#ifdef __cplusplus
extern "C" {
#endif

#define EBOX_SCSI_HOST_DIR "/sys/class/scsi_host/"
#define EBOX_UNIT_SEQ_FILE "/tmp/eunitseq"

struct _tag_EBOX_HANDLE;
typedef struct _tag_EBOX_HANDLE EBOX_HANDLE;

/* Slot types; every operation takes the handle first. An input value of
 * "none" is passed as NULL. */
typedef unsigned int (*EBOX_GPIO_CMD_GET_FN)(EBOX_HANDLE *h, unsigned int reg);
typedef unsigned int (*EBOX_GPIO_VALUE_TRANSFORM_FN)(EBOX_HANDLE *h, unsigned int word);
typedef int (*EBOX_READ_GPIO_FN)(EBOX_HANDLE *h, unsigned int reg, unsigned int *pValue);
typedef int (*EBOX_WRITE_GPIO_FN)(EBOX_HANDLE *h, unsigned int word);
typedef int (*EBOX_INPUT_OP_FN)(EBOX_HANDLE *h, const unsigned int *pInput);
typedef int (*EBOX_OP_FN)(EBOX_HANDLE *h);
typedef int (*EBOX_INT_OP_FN)(EBOX_HANDLE *h, int value);
typedef int (*EBOX_LED_DISK_STATUS_FN)(EBOX_HANDLE *h, int status, int bay);
typedef int (*EBOX_BUF_OP_FN)(EBOX_HANDLE *h, char *szBuf, size_t cbBuf);
typedef int (*EBOX_FLAG_OUT_FN)(EBOX_HANDLE *h, int *pOut);

struct _tag_EBOX_HANDLE {
    char szGpioPath[4096]; /* host directory + "vemo_pm_gpio" */
    char szInfoPath[4096]; /* host directory + "vemo_pm_info" */
    unsigned int hostNo;   /* N of hostN */
    int semId;             /* the host's semaphore set; -1 while not attached */
    EBOX_HANDLE *pNext;    /* unit handle: the master chip; chip: the next chip */
    EBOX_GPIO_CMD_GET_FN GpioCmdGet;                 /* 0 */
    EBOX_GPIO_VALUE_TRANSFORM_FN GpioValueTransform; /* 1 */
    EBOX_READ_GPIO_FN ReadGpio;                      /* 2 */
    EBOX_WRITE_GPIO_FN WriteGpio;                    /* 3 */
    EBOX_INPUT_OP_FN IsPowerOn;                      /* 4 */
    EBOX_INPUT_OP_FN WhichFanErr;                    /* 5 */
    EBOX_OP_FN FanSpeedGet;                          /* 6 */
    EBOX_BUF_OP_FN UniqueGet;                        /* 7 */
    EBOX_INT_OP_FN PowerControl;                     /* 8 */
    EBOX_INT_OP_FN LedRaidReadyControl;              /* 9 */
    EBOX_LED_DISK_STATUS_FN LedDiskStatusControl;    /* 10 */
    EBOX_INT_OP_FN LedDiskStatusAllControl;          /* 11 */
    EBOX_INT_OP_FN FanControl;                       /* 12 */
    EBOX_BUF_OP_FN VendorIdGet;                      /* 13 */
    EBOX_BUF_OP_FN DeviceIdGet;                      /* 14 */
    EBOX_FLAG_OUT_FN RedundantPowerStatGet;          /* 15 */
    EBOX_BUF_OP_FN DiskPathGet;                      /* 16 */
    EBOX_FLAG_OUT_FN ErrorProcessGet;                /* 17 */
    EBOX_OP_FN HasDevice;                            /* 18 */
    EBOX_OP_FN MaxDiskGet;                           /* 19 */
    EBOX_OP_FN FanCountGet;                          /* 20 */
    EBOX_OP_FN Wait;                                 /* 21 */
    EBOX_OP_FN Signal;                               /* 22 */
    EBOX_OP_FN PsuBuzzerMute;                        /* 23 */
    EBOX_INT_OP_FN PowerBtnDisableSet;               /* 24 */
    EBOX_OP_FN IsPowerBtnDisabled;                   /* 25 */
    EBOX_OP_FN IsSupportPowerBtnDisable;             /* 26 */
    EBOX_OP_FN SwitchModeGet;                        /* 27 */
    EBOX_INT_OP_FN DeepSleepLedCtl;                  /* 28 */
    EBOX_INT_OP_FN LedDiskLight;                     /* 29 */
};

/* One expansion unit (per host while the list is being built); one heap
 * record each, freed with ebox_host_info_free. */
typedef struct _tag_EBOX_HOST_INFO {
    char szVendorId[32];
    char szDeviceId[32];
    char szHostDir[4096]; /* /sys/class/scsi_host/hostN/ */
    int hostNo;
    int unitIdx;          /* 1-based place in /tmp/eunitseq; 1 without it; 0 unlisted */
    int deepSleep;        /* 1 when deep sleep is supported */
    SzList *pDiskList;    /* the unit's device paths (/dev/sdga ...) */
    EBOX_HANDLE handle;   /* chip handle per host, unit handle per unit */
    struct _tag_EBOX_HOST_INFO *pNext;
} EBOX_HOST_INFO;

/* 1 when the box supports expansion units, else 0. */
int ebox_is_supported(void);

/* Places the units in `*ppList` (passed empty). Their number (0 when
 * none), or -1. */
int ebox_host_info_enum(EBOX_HOST_INFO **ppList);

/* Frees every record of a list with its disk list and chip chain. */
void ebox_host_info_free(EBOX_HOST_INFO *pList);

/* The 0-based place of the device path in its unit's disk list, and in
 * `szName` the unit's name ("ZK12B-2"). -1 for a missing argument, no
 * expansion-unit support, or a disk no unit lists. */
int ebox_disk_unit_name_get(const char *szDevPath, char *szName, size_t cbName);

/* 1 when the unit's IsPowerOn slot answers non-zero (a failure counts as
 * on); 0 for a missing record. */
int ebox_unit_is_power_on(EBOX_HOST_INFO *pUnit);

#ifdef __cplusplus
}
#endif

#endif
