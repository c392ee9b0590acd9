/* Small facts about the running box: its memory, whether it booted from a
 * USB boot device, the files of a system patch, Wake-on-LAN of an
 * interface, and the network backup service.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md); netbkp_is_enabled reads
 * under the lock bit of /etc/vemoinfo.conf (0x800). */
#ifndef VEMO_SYSTEM_H
#define VEMO_SYSTEM_H

#ifdef __cplusplus
extern "C" {
#endif

/* Memory figures in kB as /proc/meminfo gives them; caller storage. */
typedef struct {
    unsigned long MemTotal;
    unsigned long MemFree;
    unsigned long Buffers;
    unsigned long Cached;
} MEM_INFO;

/* The kernel file that tells a USB-boot box (its name in messages:
 * SZF_SYS_HAS_DYN_MODULE). */
#define SZF_SYS_HAS_DYN_MODULE "/proc/sys/kernel/vemo_dyn_module"

/* The system patch file table: four names in slots of 64 bytes. */
#define SYSTEM_PATCH_FILE_NAME_SIZE 64
#define SYSTEM_PATCH_FILE_COUNT 4
#define SYSTEM_PATCH_FILE_TABLE_SIZE (SYSTEM_PATCH_FILE_NAME_SIZE * SYSTEM_PATCH_FILE_COUNT)

/* Actions of netbkp_service. */
#define NETBKP_SERVICE_STOP 1
#define NETBKP_SERVICE_START 2

/* Fills the fields whose keys /proc/meminfo lists; a missing key leaves
 * its field as the caller set it. 0, or -1 (info NULL, file unreadable). */
int system_mem_info_get(MEM_INFO *info);

/* 1 when the box booted from a USB boot device, else 0 (also on errors). */
int manutil_is_usb_boot(void);

/* Copies the patch file table ("zImage", "rd.bin", "updater", "VERSION",
 * 64 bytes each) into `names` (at most `size` bytes, at most the 256 bytes
 * of the table) and sets `*count` to 4. 0, or -1 for a NULL argument or a
 * size of 0. */
int system_patch_file_get(char *names, unsigned size, int *count);

/* 1 when the box supports Wake-on-LAN and it is set for the interface
 * (eth0 ...), else 0 (0x0D00 for a NULL name). */
int net_wol_is_enabled(const char *interface);

/* 1 when the network backup service is enabled (runnetbkp="yes"), else 0. */
int netbkp_is_enabled(void);

/* Stops (1) or starts (2) the network backup daemons. 0, or -1 (0x0D00
 * bad action, 0x0A00 the SSH capability cannot be read, or the error of a
 * script that could not be run). */
int netbkp_service(int action);

#ifdef __cplusplus
}
#endif

#endif
