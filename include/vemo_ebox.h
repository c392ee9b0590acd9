/* Expansion units: disk enclosures joined by eSATA, each seen through one
 * or more SATA port-multiplier chips (SCSI hosts under /sys/class/scsi_host
 * with the attributes vemo_pm_info and vemo_pm_gpio).
 *
 * EBOX_HANDLE: one chip or one unit, with 30 operation slots filled by chip
 * kind, role and model; an empty slot means the model lacks the feature.
 * EBOX_HOST_INFO: one unit of the list of ebox_host_info_enum.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md); the commands of a chip
 * exclude other processes through its host's System V semaphore, and a yes to
 * unit support is kept for the process. */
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
    char szGpioPath[4096];                           /* host directory + "vemo_pm_gpio" */
    char szInfoPath[4096];                           /* host directory + "vemo_pm_info" */
    unsigned int hostNo;                             /* N of hostN */
    int semId;                                       /* the host's semaphore set; -1 while not attached */
    EBOX_HANDLE *pNext;                              /* unit handle: the master chip; chip: the next chip */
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
    int unitIdx;        /* 1-based place in /tmp/eunitseq; 1 without it; 0 unlisted */
    int deepSleep;      /* 1 when deep sleep is supported */
    SzList *pDiskList;  /* the unit's device paths (/dev/sdga ...) */
    EBOX_HANDLE handle; /* chip handle per host, unit handle per unit */
    struct _tag_EBOX_HOST_INFO *pNext;
} EBOX_HOST_INFO;

/* Key of the semaphore set of SCSI host N: EBOX_SEM_KEY_BASE + N. */
#define EBOX_SEM_KEY_BASE 0x10953726

/* Answer of GpioCmdGet of the 9705 kind for a register it lacks. */
#define EBOX_GPIO_CMD_NONE 255u

/* ---- Support, hosts and handles ---------------------------------------- */

/* 1 when the box supports expansion units, else 0. A yes is kept for the
 * life of the process; a no is asked again. */
int ebox_is_supported(void);

/* 1 when the host (its directory, with the closing slash) serves an
 * expansion unit: support, and a non-empty vemo_device_list. */
int ebox_host_is_eunit_port(const char *szHostDir);
/* The same for /sys/class/scsi_host/host<hostNo>/. */
int ebox_host_dir_by_num(unsigned int hostNo);

/* 1 when `szKey` of the info file reads non-empty into `szBuf`; else 0. */
int ebox_pm_info_get(const char *szKey, const char *szInfoPath, char *szBuf, size_t cbBuf);

/* The EMID or Unique key of the handle's host (cbBuf at least 32); 1/0. */
int ebox_host_info_device_emid_get(EBOX_HANDLE *pHandle, char *szBuf, size_t cbBuf);
int ebox_host_info_device_unique_get(EBOX_HANDLE *pHandle, char *szBuf, size_t cbBuf);

/* 1 when the EMID of the record's handle reads "0". */
int ebox_host_is_master(EBOX_HOST_INFO *pHost);

/* Fills a chip handle for the host; 1/0. */
int ebox_handle_get(const char *szHostDir, EBOX_HANDLE *pHandle, unsigned int hostNo);
/* Fills a unit handle for the master host and allocates its first chip
 * handle (zeroed) into pNext for the caller to fill; 1/0. */
int ebox_unit_handle_get(const char *szHostDir, EBOX_HANDLE *pHandle, unsigned int hostNo);
/* Frees a chain of chip handles along pNext, the first one included. */
void ebox_handle_free(EBOX_HANDLE *pHandle);

/* Places the units in `*ppList` (passed empty). Their number (0 when
 * none), or -1. When no unit is found the per-host records may be left in
 * `*ppList`: callers free the list whatever the answer. */
int ebox_host_info_enum(EBOX_HOST_INFO **ppList);

/* Frees every record of a list with its disk list and chip chain. */
void ebox_host_info_free(EBOX_HOST_INFO *pList);

/* Builds the units of a per-host list (not freed); NULL when none. */
EBOX_HOST_INFO *ebox_host_info_merge(EBOX_HOST_INFO *pHosts);

/* The 0-based place of the device path in its unit's disk list, and in
 * `szName` the unit's name ("ZK12B-2"). -1 for a missing argument, no
 * expansion-unit support, or a disk no unit lists. */
int ebox_disk_unit_name_get(const char *szDevPath, char *szName, size_t cbName);

/* 1 when the unit's IsPowerOn slot answers non-zero (a failure counts as
 * on); 0 for a missing record. */
int ebox_unit_is_power_on(EBOX_HOST_INFO *pUnit);

/* ---- Slot functions shared by every chip handle (13, 14, 16, 17, 18) --- */

int ebox_host_info_vendor_id_get(EBOX_HANDLE *pHandle, char *szBuf, size_t cbBuf);
int ebox_host_info_device_id_get(EBOX_HANDLE *pHandle, char *szBuf, size_t cbBuf);
int ebox_host_info_disk_path_get(EBOX_HANDLE *pHandle, char *szBuf, size_t cbBuf);
int ebox_host_info_error_process_get(EBOX_HANDLE *pHandle, int *pInError);
int ebox_host_info_has_device(EBOX_HANDLE *pHandle);

/* By model (slots 19 and 20 of a chip): bays served by the chip, fans. */
int ebox_max_disk_get(EBOX_HANDLE *pHandle);
int ebox_fan_count_get(EBOX_HANDLE *pHandle);

/* ---- GPIO access and locking ------------------------------------------- */

int VEMOEBox3xxxSemGet(EBOX_HANDLE *pHandle, int *pSemId);
int ebox_3xxx_wait(EBOX_HANDLE *pHandle);
int ebox_3xxx_signal(EBOX_HANDLE *pHandle);

/* Writes one command word ("0x%x") to the gpio attribute; 1/0. */
int ebox_gpio_cmd_write(const char *szGpioPath, unsigned int word);

unsigned int ebox_3xxx_gpio_cmd_get(EBOX_HANDLE *pHandle, unsigned int reg);
unsigned int ebox_9705_gpio_cmd_get(EBOX_HANDLE *pHandle, unsigned int reg);
int ebox_3xxx_read_gpio(EBOX_HANDLE *pHandle, unsigned int reg, unsigned int *pValue);
int ebox_9705_read_gpio(EBOX_HANDLE *pHandle, unsigned int reg, unsigned int *pValue);
int ebox_3xxx_write_gpio(EBOX_HANDLE *pHandle, unsigned int word);
int ebox_9705_write_gpio(EBOX_HANDLE *pHandle, unsigned int word);

/* One register read or one output-word write through the handle's slots,
 * under the host's semaphore when `blLock` is set; 1/0. */
int ebox_gpio_info_get(unsigned int reg, EBOX_HANDLE *pHandle, unsigned int *pValue, int blLock);
int ebox_gpio_info_set(EBOX_HANDLE *pHandle, unsigned int word, int blLock);

/* ---- Chip operations ---------------------------------------------------- */

/* The full model name ("Vemotrix-ZK12A", or "Unknown"); 1/0. */
int ebox_3xxx_unique_get(EBOX_HANDLE *pHandle, char *szBuf, size_t cbBuf);
int ebox_9705_unique_get(EBOX_HANDLE *pHandle, char *szBuf, size_t cbBuf);

/* The current output word of a 3726/3826 chip rebuilt from its input
 * registers (the caller holds the semaphore), or -1. */
int ebox_3xxx_all_input_info_get(EBOX_HANDLE *pHandle);

int ebox_3xxx_is_power_on(EBOX_HANDLE *pHandle, const unsigned int *pInput);
int ebox_3xxx_which_fan_err(EBOX_HANDLE *pHandle, const unsigned int *pInput);
int ebox_3xxx_small_fan_err(EBOX_HANDLE *pHandle, const unsigned int *pInput);
int ebox_3xxx_fanspeed_get(EBOX_HANDLE *pHandle);
int ebox_3xxx_power_control(EBOX_HANDLE *pHandle, int blOn);
int ebox_3xxx_led_raid_ready_control(EBOX_HANDLE *pHandle, int mode);
int ebox_3xxx_led_disk_status_control(EBOX_HANDLE *pHandle, int status, int bay);
int ebox_3xxx_led_disk_status_all_control(EBOX_HANDLE *pHandle, int status);
int ebox_3xxx_fan_control(EBOX_HANDLE *pHandle, int mode);
int ebox_3xxx_redandant_power_stat_get(EBOX_HANDLE *pHandle, int *pStatus);
int ebox_3xxx_psu_buzzer_mute(EBOX_HANDLE *pHandle);
int ebox_3826_power_btn_disable_set(EBOX_HANDLE *pHandle, int blDisable);
int ebox_3826_is_powerbtn_disabled(EBOX_HANDLE *pHandle);
int ebox_3826_switch_mode_get(EBOX_HANDLE *pHandle);

int ebox_9705_is_power_on(EBOX_HANDLE *pHandle, const unsigned int *pInput);
int ebox_9705_which_fan_err(EBOX_HANDLE *pHandle, const unsigned int *pInput);
int ebox_9705_fanspeed_get(EBOX_HANDLE *pHandle);
int ebox_9705_power_control(EBOX_HANDLE *pHandle, int blOn);
int ebox_9705_led_raid_ready_control(EBOX_HANDLE *pHandle, int mode);
int ebox_9705_led_disk_status_control(EBOX_HANDLE *pHandle, int status, int bay);
int ebox_9705_led_disk_status_all_control(EBOX_HANDLE *pHandle, int status);
int ebox_9705_fan_control(EBOX_HANDLE *pHandle, int mode);
int ebox_9705_redandant_power_stat_get(EBOX_HANDLE *pHandle, int *pStatus);
int ebox_9705_psu_buzzer_mute(EBOX_HANDLE *pHandle);
int ebox_9705_power_btn_disable_set(EBOX_HANDLE *pHandle, int blDisable);
int ebox_9705_is_powerbtn_disabled(EBOX_HANDLE *pHandle);
int ebox_9705_switch_mode_get(EBOX_HANDLE *pHandle);
int ebox_9705_deep_sleep_led_ctl(EBOX_HANDLE *pHandle, int blOn);
int ebox_9705_led_disk_light(EBOX_HANDLE *pHandle, int blOn);

/* ---- Unit operations (the slots of a unit handle) ------------------------ */

unsigned int ebox_unit_gpio_cmd_get(EBOX_HANDLE *pHandle, unsigned int reg);
int ebox_unit_read_gpio(EBOX_HANDLE *pHandle, unsigned int reg, unsigned int *pValue);
int ebox_unit_write_gpio(EBOX_HANDLE *pHandle, unsigned int word);
int ebox_unit_power_on_get(EBOX_HANDLE *pHandle, const unsigned int *pInput);
int ebox_unit_which_fan_err(EBOX_HANDLE *pHandle, const unsigned int *pInput);
int ebox_unit_fanspeed_get(EBOX_HANDLE *pHandle);
int ebox_unit_unique_get(EBOX_HANDLE *pHandle, char *szBuf, size_t cbBuf);
int ebox_unit_power_control(EBOX_HANDLE *pHandle, int blOn);
int ebox_unit_led_raid_ready_control(EBOX_HANDLE *pHandle, int mode);
int ebox_unit_led_disk_status_control(EBOX_HANDLE *pHandle, int status, int bay);
int ebox_unit_led_disk_status_all_control(EBOX_HANDLE *pHandle, int status);
int ebox_unit_fan_control(EBOX_HANDLE *pHandle, int mode);
int ebox_unit_redundant_power_stat_get(EBOX_HANDLE *pHandle, int *pStatus);
/* The chips' device lists joined by ',' (cbBuf at least 128); 1/0. */
int ebox_unit_disk_path_get(EBOX_HANDLE *pHandle, char *szBuf, size_t cbBuf);
int ebox_unit_error_process_get(EBOX_HANDLE *pHandle, int *pInError);
int ebox_unit_disk_count_get(EBOX_HANDLE *pHandle);
int ebox_unit_fan_count_get(EBOX_HANDLE *pHandle);
int ebox_unit_wait(EBOX_HANDLE *pHandle);
int ebox_unit_signal(EBOX_HANDLE *pHandle);
int ebox_unit_psu_buzzer_mute(EBOX_HANDLE *pHandle);
int ebox_unit_power_btn_disable_set(EBOX_HANDLE *pHandle, int blDisable);
int ebox_unit_is_power_btn_disabled(EBOX_HANDLE *pHandle);
int ebox_unit_is_support_power_btn_disable(EBOX_HANDLE *pHandle);
int ebox_unit_switch_mode_get(EBOX_HANDLE *pHandle);
int ebox_unit_deep_sleep_led_ctl(EBOX_HANDLE *pHandle, int blOn);
int ebox_unit_led_disk_light(EBOX_HANDLE *pHandle, int blOn);

#ifdef __cplusplus
}
#endif

#endif
