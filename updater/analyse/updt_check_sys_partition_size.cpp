// UPDTCheckSysPartitionSize: whether the system partition can hold the
// unpacked root file system of a patch.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "private/vemo_fd.h"
#include "private/vemo_log.h"
#include "updater/analyse/updt_version.h"
#include "vemo_partition.h"
#include "vlibc_info.h"

namespace {

// Kilobytes of a resizable system partition once it has grown.
constexpr uint32_t kResizedCapacityKB = 361431;
// Room kept free beyond the need.
constexpr int64_t kReserveKB = 10240;

}  // namespace

extern "C" int UPDTCheckSysPartitionSize(int64_t llNeedKB)
{
    uint32_t capacity = 0;
    if (VLIBCConfSupportRaid()) {
        const char *dev = "/dev/md0";
        vemo::UniqueFd fd(open(dev, O_RDONLY | O_CLOEXEC));
        if (!fd.valid()) {
            VEMO_LOG("Failed to open [%s]", dev);
            return 0;
        }
        uint64_t bytes = 0;
        if (ioctl(fd.get(), BLKGETSIZE64, &bytes) != 0) {
            VEMO_LOG("Failed to ioctl get size [BLKGETSIZE64]");
            return 0;
        }
        capacity = static_cast<uint32_t>(bytes >> 10);
    } else {
        unsigned long long start = 0;
        int id = 0;
        unsigned long long sectors = RCPartitionConfigs(1, "/dev/hda", &start, &id);
        if (sectors == PARTITION_SECTORS_ALL_ONES) {
            VEMO_LOG("RCPartitionConfigs(/dev/hda1) failed");
            return 0;
        }
        capacity = UPDTIsSysPartitionResizable(static_cast<int64_t>(sectors)) ? kResizedCapacityKB
                                                                              : static_cast<uint32_t>(sectors / 2);
    }
    // need + 10239 < capacity, without letting a huge need wrap around.
    if (llNeedKB < static_cast<int64_t>(capacity) - (kReserveKB - 1)) return 1;
    int64_t shown;
    if (__builtin_add_overflow(llNeedKB, kReserveKB, &shown)) shown = INT64_MAX;
    VEMO_LOG("System Partition is not sufficient. (%lu < %lld)", static_cast<unsigned long>(capacity),
             static_cast<long long>(shown));
    return 0;
}
