/*
 * Holds the fixed partition geometry, in sectors, that other code looks up by version, RAID flag
 * and built-in storage flag. In each row the sizes of the first two partitions appear twice, once
 * on their own and once in the partition entries, and the second entry starts where the first
 * ends, as in 63 + 273042 = 273105. A changed size has to be carried through all of these places.
 */
#include "vemo_partition.h"

namespace {

// Fills both start and size of the third entry, which has no fixed numbers.
constexpr unsigned long long kRest = PARTITION_SECTORS_ALL_ONES;

}  // namespace

// The layout versions of the internal disks, oldest first, RAID rows after
// the plain ones; the last row is the one of boxes with built-in storage.
extern "C" const PARTITION_LAYOUT gPartitionLayoutTable[PARTITION_LAYOUT_COUNT] = {
    {1, 0, 273042, 787185, 273042, {{63, 273042, 0x83}, {273105, 787185, 0x82}, {kRest, kRest, 0x83}}, 0},
    {2, 0, 4980087, 1044225, 257040, {{63, 4980087, 0x83}, {4980150, 1044225, 0x82}, {kRest, kRest, 0x83}}, 0},
    {3, 0, 530082, 787185, 16002, {{63, 530082, 0x83}, {530145, 787185, 0x82}, {kRest, kRest, 0x83}}, 0},
    {5, 0, 722862, 594405, 16002, {{63, 722862, 0x83}, {722925, 594405, 0x82}, {kRest, kRest, 0x83}}, 0},
    {6, 0, 4980087, 4192965, 257040, {{63, 4980087, 0x83}, {4980150, 4192965, 0x82}, {kRest, kRest, 0x83}}, 0},
    {7, 0, 4980480, 4194304, 262144, {{256, 4980480, 0x83}, {4980736, 4194304, 0x82}, {kRest, kRest, 0x83}}, 0},
    {1, 1, 1574307, 787185, 273105, {{63, 1574307, 0xFD}, {1574370, 787185, 0xFD}, {kRest, kRest, 0xFD}}, 0},
    {2, 1, 4980087, 1044225, 257040, {{63, 4980087, 0xFD}, {4980150, 1044225, 0xFD}, {kRest, kRest, 0xFD}}, 0},
    {6, 1, 4980087, 4192965, 257040, {{63, 4980087, 0xFD}, {4980150, 4192965, 0xFD}, {kRest, kRest, 0xFD}}, 0},
    {7, 1, 4980480, 4194304, 262144, {{256, 4980480, 0xFD}, {4980736, 4194304, 0xFD}, {kRest, kRest, 0xFD}}, 0},
    {7, 0, 2097152, 3145728, 262144, {{256, 2097152, 0x83}, {2097408, 3145728, 0x82}, {kRest, kRest, 0x83}}, 1},
};
