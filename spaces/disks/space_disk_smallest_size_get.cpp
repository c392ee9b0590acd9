// space_disk_smallest_size_get: the smallest free area over disks that have
// one.
#include <syslog.h>

#include "private/vemo_log.h"
#include "vemo_space_init.h"

// Picks the disk with the least free sectors, passing over full ones, and reports its total size
// in whole-disk mode or its free sectors in other modes. Returns 0 when no disk qualifies or the
// array is null.
extern "C" uint64_t space_disk_smallest_size_get(int mode, const SPACE_DISK_SIZE *pDisks, int count)
{
    uint64_t smallestFree = 0, answer = 0;
    for (int i = 0; pDisks && i < count; ++i) {
        const SPACE_DISK_SIZE &d = pDisks[i];
        if (d.ullFree == 0) continue;
        VEMO_LOG_PRI(LOG_DEBUG, "disk: %s, unalloc: %llu", d.szPath, static_cast<unsigned long long>(d.ullFree));
        if (smallestFree == 0 || d.ullFree < smallestFree) {
            smallestFree = d.ullFree;
            // The choice goes by free sectors even in whole-disk mode: 50 free of 100 beats 60
            // free of 80, and the answer is 100.
            answer = mode == SPACE_DATA_PARTITION_WHOLE_DISK ? d.ullSize : d.ullFree;
        }
    }
    return answer;
}
