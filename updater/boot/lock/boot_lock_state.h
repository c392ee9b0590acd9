// What the boot lock of this process holds, shared by the boot-lock sources.
// A forked child inherits these values but not the kernel's SEM_UNDO record
// of its parent, so each value names the process that holds the item.
#ifndef VEMO_UPDATER_BOOT_LOCK_STATE_H
#define VEMO_UPDATER_BOOT_LOCK_STATE_H

#include <sys/types.h>
#include <syslog.h>
#include <unistd.h>

#include "private/vemo_log.h"

namespace vemo::bootlock {

// The process whose -1 (with SEM_UNDO) the semaphore holds; 0: none.
inline pid_t gSemHolder = 0;
// The process that raised the install-flag count; 0: none.
inline pid_t gCountRaiser = 0;

inline bool HoldsSem() { return gSemHolder != 0 && gSemHolder == getpid(); }
inline bool RaisedCount() { return gCountRaiser != 0 && gCountRaiser == getpid(); }

}  // namespace vemo::bootlock

#endif
