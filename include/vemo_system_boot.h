/* How the running box boots: whether it booted from a USB boot device, and
 * the files of a system patch.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md). */
#ifndef VEMO_SYSTEM_BOOT_H
#define VEMO_SYSTEM_BOOT_H

#ifdef __cplusplus
extern "C" {
#endif

/* The kernel file that tells a USB-boot box (its name in messages:
 * SZF_SYS_HAS_DYN_MODULE). */
#define SZF_SYS_HAS_DYN_MODULE "/proc/sys/kernel/vemo_dyn_module"

/* The system patch file table: four names in slots of 64 bytes. */
#define SYSTEM_PATCH_FILE_NAME_SIZE 64
#define SYSTEM_PATCH_FILE_COUNT 4
#define SYSTEM_PATCH_FILE_TABLE_SIZE (SYSTEM_PATCH_FILE_NAME_SIZE * SYSTEM_PATCH_FILE_COUNT)

/* 1 when the box booted from a USB boot device, else 0 (also on errors). */
int manutil_is_usb_boot(void);

/* Copies the patch file table ("zImage", "rd.bin", "updater", "VERSION",
 * 64 bytes each) into `names` (at most `size` bytes, at most the 256 bytes
 * of the table) and sets `*count` to 4. 0, or -1 for a NULL argument or a
 * size of 0. */
int system_patch_file_get(char *names, unsigned size, int *count);

#ifdef __cplusplus
}
#endif

#endif
