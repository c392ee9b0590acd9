// The holder record of the boot lock: which process holds the boot lock and
// what it has raised (the mount at VEMO_BOOT_MOUNT, the install-flag
// count). The kernel gives a killed holder's semaphore back by itself; the
// mount and the count stay. The next taker reads the record and, when the
// process it names no longer exists, unmounts and lowers the count for it.
#ifndef VEMO_UPDATER_BOOT_LOCK_HOLDER_H
#define VEMO_UPDATER_BOOT_LOCK_HOLDER_H

#include <sys/types.h>

#include <string>

// Where the record lives: root's own run-time directory (gone at reboot,
// like the mount and the count it describes).
#define VEMO_BOOT_HOLDER_FILE "/var/run/vemo_boot_lock.holder"

namespace vemo::bootlock {

struct HolderRecord {
    pid_t pid = 0;
    unsigned long long start = 0;  // the process's start time (clock ticks after boot)
    bool mounted = false;          // it mounts (or has mounted) VEMO_BOOT_MOUNT
    bool counted = false;          // it raised the install-flag count
};

// The start time of a running process from /proc/<pid>/stat; false when no
// such process exists.
bool ProcessStart(pid_t pid, unsigned long long *pStart);

// Reads the record. False when there is none, or it is not a regular file of
// root's, or cannot be read.
bool ReadHolder(HolderRecord *pRecord);

// Records this process as the holder with what it raised. False on failure.
bool WriteHolder(bool mounted, bool counted);

// Removes the record when it names this process.
void ClearOwnHolder();

// With the boot semaphore held: when the record names a process that no
// longer exists, unmounts VEMO_BOOT_MOUNT and lowers the install-flag count
// as it left them, logs it and removes the record. True when no record of
// another process is left (there was none, or it is cleaned up); false when
// it names a live process or what it left could not be undone: its record
// stays.
bool CleanUpDeadHolder(bool usbBoot);

}  // namespace vemo::bootlock

#endif
