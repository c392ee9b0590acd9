// The boot lock: the System V semaphore that every writer of the USB boot
// device's boot partition takes, plus (on a box that boots from the USB
// device) the kernel's reference count of boot-device users, and the mount
// of the boot partition at VEMO_BOOT_MOUNT while the lock is held.
//
//   int VEMOBootSemGet(int *pSemId);
//   int VEMOBootSemSignal(void);
//   int VEMOBootRelease(void);
//   int VEMOBootLock(const char *szDevice, int op);
//   int VEMOBootPartitionUnlock(void);
//   int VEMOBootPartitionLock(void);
#ifndef VEMO_UPDATER_BOOT_LOCK_H
#define VEMO_UPDATER_BOOT_LOCK_H

#ifdef __cplusplus
extern "C" {
#endif

// The key of the boot semaphore (one semaphore, 0666, 1 when free).
#define VEMO_BOOT_SEM_KEY 0x0950624
// The kernel's reference count of boot-device users: "1" raises, "0" lowers.
#define VEMO_BOOT_INSTALL_FLAG "/proc/sys/kernel/vemo_install_flag"
// The boot partition of the USB boot device and where it is mounted.
#define VEMO_BOOT_DEVICE "/dev/vemoboot2"
#define VEMO_BOOT_MOUNT "/tmp/bootmnt"

// The operations of VEMOBootLock.
#define VEMO_BOOT_LOCK_TAKE 1     // take the lock and mount
#define VEMO_BOOT_LOCK_RELEASE 0  // any other value: unmount and release

// Stores the id of the boot semaphore in *pSemId, creating the set with
// value 1 when it does not exist yet. 1 when an id was obtained, 0 on
// failure.
int VEMOBootSemGet(int *pSemId);

// Adds 1 to the boot semaphore with SEM_UNDO. 1 on success, 0 on failure.
int VEMOBootSemSignal(void);

// Lowers the install-flag count when this process raised it, then signals
// the semaphore when this process holds it. 1 when the install-flag write
// succeeded or was not needed, 0 when it failed.
int VEMOBootRelease(void);

// op 1: waits for the boot semaphore, raises the install-flag count on a
// USB-boot box, checks an ext2 `szDevice` (NULL: VEMO_BOOT_DEVICE) with
// e2fsck -p (boot_fs_check.h) and mounts it at VEMO_BOOT_MOUNT as ext2 or
// vfat. 0 when mounted; -1 (nothing held, nothing mounted) when the lock,
// the count, the mount point, the check or the mount failed.
// Any other op: unmounts VEMO_BOOT_MOUNT and releases; always 0.
int VEMOBootLock(const char *szDevice, int op);

// VEMOBootLock(VEMO_BOOT_DEVICE, 1): the boot partition writable at
// VEMO_BOOT_MOUNT. 0 or -1.
int VEMOBootPartitionUnlock(void);

// VEMOBootLock(VEMO_BOOT_DEVICE, 0): unmounted and released. Always 0.
int VEMOBootPartitionLock(void);

#ifdef __cplusplus
}
#endif

#endif
