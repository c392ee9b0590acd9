// VEMOMTDFISValue: a number of a FIS directory record in host byte order.
#include <endian.h>

#include "updater/boot/mtd/vemo_mtd.h"

extern "C" uint32_t VEMOMTDFISValue(uint32_t stored) { return le32toh(stored); }
