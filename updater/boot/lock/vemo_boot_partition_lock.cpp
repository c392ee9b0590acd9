// VEMOBootPartitionLock: the boot partition unmounted and the boot lock
// released.
#include "updater/boot/lock/boot_lock.h"

extern "C" int VEMOBootPartitionLock(void) { return VEMOBootLock(VEMO_BOOT_DEVICE, VEMO_BOOT_LOCK_RELEASE); }
