// The sectors the system partitions of a layout version keep in front of
// the data area, for the partitioning of the disks and the space sizes that
// leave room for them.
#ifndef VEMO_PRIVATE_LAYOUT_RESERVE_H
#define VEMO_PRIVATE_LAYOUT_RESERVE_H

#include <stdint.h>

namespace vemo::partition {

// The end of partition 2 plus the gap before partition 3 in the RAID row of
// `version` of the layout table (versions 1, 2, 6 and 7); any other version
// (3, 4, 5, 0 or unknown) reserves what version 7 does.
uint64_t LayoutReservedSectors(int version);

}  // namespace vemo::partition

#endif
