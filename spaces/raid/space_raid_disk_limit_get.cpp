// space_raid_disk_limit_get: the disk counts a RAID level allows.
#include <stdint.h>

#include "vemo_space_task.h"

namespace {

// Indexed by the level bit minus 1.
const int8_t kMinDisks[32] = {2, 1, 0, 3, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 4,
                              0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2};
const int8_t kMaxDisks[32] = {-1, 4,  -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                              -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

}  // namespace

extern "C" void space_raid_disk_limit_get(int level, SPACE_DISK_LIMIT *pLimit)
{
    if (!pLimit) return;
    if (level < 1 || level > 32) {
        pLimit->maxDisks = -1;
        pLimit->minDisks = 0;
        return;
    }
    pLimit->maxDisks = kMaxDisks[level - 1];
    pLimit->minDisks = kMinDisks[level - 1];
}
