// The size of the partition the HA package keeps on a disk.
#include "vemo_ha.h"

#include "vemo_hadl.h"

extern "C" uint64_t ha_partition_size_get(const char *szDiskPath, int selector)
{
    return vemo::HaCall<HA_GET_PARTITION_SIZE_FN>(
        "VEMOHAGetPartitionSize", static_cast<uint64_t>(0),
        [&](HA_GET_PARTITION_SIZE_FN fn) { return fn(szDiskPath, selector); });
}
