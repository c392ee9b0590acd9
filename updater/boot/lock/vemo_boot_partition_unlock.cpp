// VEMOBootPartitionUnlock: the boot partition mounted writable under the
// boot lock.
#include "updater/boot/lock/boot_lock.h"

extern "C" int VEMOBootPartitionUnlock(void) { return VEMOBootLock(VEMO_BOOT_DEVICE, VEMO_BOOT_LOCK_TAKE); }
