// space_disk_check_limit: whether the disks large enough to count meet a
// limit's counts.
#include "private/vemo_guarded.h"
#include "vemo_disk_info.h"
#include "vemo_space_task.h"

// Counts the disks that reach the minimum size and holds that count against the lower and upper
// bounds of the limit. A negative bound is not checked, and a null list counts as zero disks.
extern "C" int space_disk_check_limit(SzList *pDisks, SPACE_DISK_LIMIT *pLimit)
{
    if (!pLimit) {
        VEMO_LOG("bad parameters");
        return -1;
    }
    int count = 0;
    for (int i = 0; pDisks && i < pDisks->nItem; ++i) {
        const char *disk = VLIBCSzListGet(pDisks, i);
        unsigned long long sectors = 0;
        // A disk whose size cannot be read is left out of the count; it does not end the check.
        if (disk_size_get(disk, &sectors) != 1) {
            VEMO_LOG("Failed to get disk information '%s'", disk);
            continue;
        }
        // Sizes arrive in 512-byte sectors: a minimum of 10737418240 bytes takes 20971520 sectors.
        if (pLimit->ullMinDiskSize == 0 || sectors * 512 >= pLimit->ullMinDiskSize) ++count;
    }
    if (pLimit->minDisks >= 0 && count < pLimit->minDisks) {
        VEMO_LOG("Disks is not enough for building : diskCount=%d, minimal: %d", count, pLimit->minDisks);
        return -1;
    }
    if (pLimit->maxDisks >= 0 && count > pLimit->maxDisks) {
        VEMO_LOG("Disks count is too much for building : diskCount=%d, maximal: %d", count, pLimit->maxDisks);
        return -1;
    }
    return 0;
}
