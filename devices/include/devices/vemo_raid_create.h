// Creating an md array with a chosen data offset (for re-creating an array
// over members that already hold its data).
#ifndef VEMO_RAID_CREATE_H
#define VEMO_RAID_CREATE_H

#include <stdint.h>

#include "vemo_raid_array.h"

namespace vemo::raid {

// raid_create with "--data-offset=<KiB>" when `dataOffsetKiB` is not 0
// (metadata 1.1 and 1.2 only). 0, or -1 (logged).
int CreateArray(const RAID_CREATE_INFO *pCreate, uint64_t dataOffsetKiB);

// The "Data Offset" of the md superblock on a device, from "mdadm -E", in
// KiB. true when it was read.
bool DataOffsetKiB(const char *szDevPath, uint64_t *pKiB);

}  // namespace vemo::raid

#endif
