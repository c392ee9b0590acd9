// UPDTIsSysPartitionResizable: the old single-disk layouts whose system
// partition may grow into the room before the data partition.
#include "private/vemo_log.h"
#include "updater/analyse/updt_version.h"
#include "vemo_partition.h"

namespace {

// Partition 3 of the resizable layouts starts beyond this sector.
constexpr unsigned long long kMinDataStart = 1333331ULL;

}  // namespace

extern "C" int UPDTIsSysPartitionResizable(int64_t llSectors)
{
    unsigned long long start = 0;
    int id = 0;
    if (RCPartitionConfigs(3, "/dev/hda", &start, &id) == PARTITION_SECTORS_ALL_ONES) {
        VEMO_LOG("RCPartitionConfigs(/dev/hda3) failed");
        return 0;
    }
    if (start <= kMinDataStart) {
        VEMO_LOG("System Partition is not resizeable. (%llu)", start);
        return 0;
    }
    return llSectors == 530082 || llSectors == 273042 ? 1 : 0;
}
