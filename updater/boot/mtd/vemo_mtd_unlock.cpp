// VEMOMTDUnlock: unlocks a whole MTD partition.
#include "updater/boot/mtd/vemo_mtd.h"

extern "C" int VEMOMTDUnlock(const char *szDevice) { return VEMOMTDILock(szDevice, 0); }
