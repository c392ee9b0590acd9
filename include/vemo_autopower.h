/* The BIOS device of the box (/dev/vemobios) and the auto power schedule.
 *
 * The schedule file /etc/power_sched.conf holds two lists, the power-on
 * times ("[Power On schedule]", list 0) and the power-off times ("[Power Off
 * schedule]", list 1), one packed entry per line as a decimal number:
 * enabled << 24 | weekdays << 16 | hour << 8 | minute, each field masked
 * (1, 127, 31, 63) when written and taken whole when read. The power-on
 * times are loaded into the BIOS device in UTC, because the box is off when
 * they fall due; the power-off times become crontab lines elsewhere.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md); no lock is taken around the
 * schedule file. */
#ifndef VEMO_AUTOPOWER_H
#define VEMO_AUTOPOWER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VEMO_BIOS_DEVICE "/dev/vemobios"
#define VEMO_POWER_SCHED_CONF "/etc/power_sched.conf"
#define VEMO_UART2_DEVICE "/dev/ttyS1"
#define VEMO_INTERNAL_NETIF_NUM_PATH "/proc/sys/kernel/vemo_internal_netif_num"

/* The lists of the schedule file. */
#define VEMO_AUTO_POWER_ON 0
#define VEMO_AUTO_POWER_OFF 1
/* Entries the hardware takes (and the readers of a list read at most). */
#define VEMO_AUTO_POWER_MAX 100

/* One scheduled time. Bit d of the weekday mask is weekday d (0 Sunday ...
 * 6 Saturday; 127 every day). */
typedef struct {
    uint8_t enabled; /* 1 enabled, 0 disabled */
    uint8_t weekdays;
    uint8_t hour;
    uint8_t minute;
} AUTO_POWER_SCHED_ENTRY;

/* One power-on time as the BIOS takes it (in UTC). */
typedef struct {
    uint8_t minute;
    uint8_t hour;
    uint8_t weekdays;
} AUTO_POWER_ON_HW_ITEM;

/* The power-on schedule as the BIOS takes it: 308 bytes. */
typedef struct {
    int32_t count;   /* items used */
    int32_t enabled; /* 1 when at least one power-on time is enabled */
    AUTO_POWER_ON_HW_ITEM items[VEMO_AUTO_POWER_MAX];
} AUTO_POWER_ON_HW;

/* Front-panel events (the codes the serial line and the BIOS know). */
#define VEMO_EVENT_AUTO_POWER_ON_ENABLED 0x5700
#define VEMO_EVENT_AUTO_POWER_ON_DISABLED 0x5701

/* A descriptor of the BIOS device opened read-write, or -1. */
int vemobios_open(void);

/* Reads up to `max` entries of a list, in file order. The number read; 0
 * when the file does not exist; -1 when the file lacks the list (no code)
 * or cannot be opened (0x0900), or for bad arguments (0x0D00). */
int VEMOAutoPowerConfGet(int index, int max, AUTO_POWER_SCHED_ENTRY *entries);

/* Replaces one list of the file by `count` entries and keeps the other
 * (a missing or unreadable other list counts as empty); the power-on list
 * is written first. The file is replaced whole (a reader sees the old or
 * the new one). The number of entries written in both lists, or -1 with
 * the old file left. */
int VEMOAutoPowerConfSet(int index, int count, const AUTO_POWER_SCHED_ENTRY *entries);

/* Loads the enabled power-on entries of the file into the BIOS device,
 * after setting the EuP state. 0, or -1. */
int external_auto_power_on_set(void);

/* Sets the EuP (deep standby) state: off when Wake-on-LAN is on for an
 * internal port or an enabled power-on time exists (as far as the BIOS asks
 * for the check), else on. 0, or -1. */
int external_modify_eup_status(void);

/* Sets (on 1) or clears (0) the EuP bits of the Super I/O chip. 0, or -1. */
int external_superio_eup_control(int on);

/* The number of internal network ports (1 when nothing tells). */
int internal_netif_num_get(void);

/* Converts the record to UTC and loads it into the BIOS device, then sends
 * the auto power-on enabled or disabled event. 0, or -1. */
int external_auto_power_on_hw_set(const AUTO_POWER_ON_HW *pHw);

/* Sends a front-panel event: over the serial line on models that have one
 * (supportuart2), else through the BIOS device (the answer of that call).
 * 0, or -1 (0x0D00 for a negative length or a length without a text). */
int external_uart2_event_send(int code, int length, const char *szText);

#ifdef __cplusplus
}
#endif

#endif
