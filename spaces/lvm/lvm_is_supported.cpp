// lvm_is_supported: LVM is used on boxes that support RAID.
#include "vemo_lvm.h"
#include "vlibc_info.h"

extern "C" int lvm_is_supported(void) { return VLIBCConfSupportRaid() == 1 ? 1 : 0; }
