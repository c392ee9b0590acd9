// The RAID_LEVEL bit of an md driver level number.
#ifndef VEMO_RAID_LEVEL_H
#define VEMO_RAID_LEVEL_H

#include "vemo_raid_superblock.h"

namespace vemo::raid {

// 0 for a level the library does not support.
inline int LevelBit(int mdLevel)
{
    switch (mdLevel) {
    case -1:
        return RAID_LEVEL_LINEAR;
    case 0:
        return RAID_LEVEL_0;
    case 1:
        return RAID_LEVEL_1;
    case 5:
        return RAID_LEVEL_5;
    case 6:
        return RAID_LEVEL_6;
    case 10:
        return RAID_LEVEL_10;
    default:
        return 0;
    }
}

}  // namespace vemo::raid

#endif
