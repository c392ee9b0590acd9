// space_disk_size_enum: the size, aligned size and free sectors of each
// chosen disk.
#include <stdlib.h>
#include <string.h>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_disk_info.h"
#include "vemo_ha.h"
#include "vemo_space_init.h"
#include "vemo_space_task.h"

namespace {

// The HA package keeps its data partition on the disk: its size in sectors
// (the one of partition 3), 0 when none.
constexpr int kHaDataPartition = 3;

// Returns the number of records and hands over a calloc'ed array that the caller must free. One
// bad disk fails the whole call: the array is freed and *ppOut stays null. An empty list returns
// 0, also with *ppOut null.
int Enum(const SzList *pDisks, int layoutVersion, SPACE_DISK_SIZE **ppOut)
{
    const int count = pDisks->nItem;
    if (count <= 0) return 0;
    auto *sizes = static_cast<SPACE_DISK_SIZE *>(calloc(static_cast<size_t>(count), sizeof(SPACE_DISK_SIZE)));
    if (!sizes) {
        VEMO_LOG("Failed to alloc for disk size, errno=%m");
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return -1;
    }
    const bool ha = ha_is_running() == 1;
    for (int i = 0; i < count; ++i) {
        const char *disk = VLIBCSzListGet(pDisks, i);
        SPACE_DISK_SIZE &d = sizes[i];
        unsigned long long size = 0;
        // A path as long as the buffer is refused too, since strcpy below needs room for the
        // terminating NUL.
        if (strlen(disk) >= sizeof d.szPath) {
            VEMO_LOG("failed to get disk '%s' size", disk);
            VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
            free(sizes);
            return -1;
        }
        strcpy(d.szPath, disk);
        if (disk_size_get(disk, &size) != 1 || size == 0) {
            VEMO_LOG("failed to get disk '%s' size", disk);
            free(sizes);
            return -1;
        }
        if (ha) {
            const uint64_t haSize = ha_partition_size_get(disk, kHaDataPartition);
            // The HA size counts only when it is present and smaller than the disk; it then
            // replaces the disk size in all figures below.
            if (haSize != 0 && haSize < size) {
                VEMO_LOG("Change the ullDiskSize from %llu => %llu.", size, static_cast<unsigned long long>(haSize));
                size = haSize;
            }
        }
        d.ullSize = size;
        SPACE_RESERVED_SIZE_REQ align{SPACE_RESERVE_ALIGN, size, &layoutVersion};
        SPACE_RESERVED_SIZE_REQ reserve{SPACE_RESERVE_ALIGN | SPACE_RESERVE_SYSTEM, size, &layoutVersion};
        // Take a size of 1000003 and system partitions of 400000 sectors: aligned is 3 and
        // reserved 400003, so the aligned size is 1000000 and the free sectors are 600000.
        const uint64_t aligned = space_disk_reserved_size_get(&align);
        const uint64_t reserved = space_disk_reserved_size_get(&reserve);
        d.ullAlignedSize = size - aligned;
        // A disk smaller than the system partitions has no free sectors.
        d.ullFree = size > reserved ? size - reserved : 0;
    }
    *ppOut = sizes;
    return count;
}

}  // namespace

extern "C" int space_disk_size_enum(const SzList *pDisks, int layoutVersion, SPACE_DISK_SIZE **ppOut)
try {
    // *ppOut must be null on entry, so an array from an earlier call cannot be overwritten and
    // leaked.
    if (!VEMO_ARG_OK(NULL != pDisks && NULL != ppOut && NULL == *ppOut, 0)) return -1;
    return Enum(pDisks, layoutVersion, ppOut);
}
VEMO_GUARD_END(-1)
