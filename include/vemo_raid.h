/* md RAID: the arrays and the changes to them (vemo_raid_array.h) and a
 * member's superblock (vemo_raid_superblock.h). */
#ifndef VEMO_RAID_H
#define VEMO_RAID_H

#include "vemo_raid_array.h"
#include "vemo_raid_superblock.h"

#endif
