// space_disk_data_partition_create: creates the planned data partitions.
#include "private/vemo_log.h"
#include "vemo_partition.h"
#include "vemo_space_init.h"
#include "vlibc_info.h"

namespace {

// Carries out a partition plan by walking its linked elements and the disks of each. A primary
// plan cleans each disk and makes one data partition on it; a logical plan makes the partition
// number and size that each element names. Both walks stop at the first failure and leave the
// partitions made so far in place.
constexpr int kLastLogicalPartition = 15;

int CreatePrimary(const SPACE_PARTITION *plan)
{
    for (const SPACE_PARTITION *e = plan; e; e = e->next) {
        for (int i = 0; e->pDisks && i < e->pDisks->nItem; ++i) {
            const char *disk = VLIBCSzListGet(e->pDisks, i);
            VEMO_LOG("[Info] Create primary data partition on %s", disk);
            partition_clean(disk, PARTITION_CLEAN_DATA);
            // The number and size in the plan element play no part here; only its disk list is
            // used.
            if (partition_create(disk, PARTITION_CREATE_DATA, nullptr) != 0) {
                VEMO_LOG("Failed to create single primary partition of %s", disk);
                return -1;
            }
        }
    }
    return 0;
}

// The head element alone decides whether anything is cleaned first, and only the disks of that
// element are. The plan's order therefore matters: a head numbered 6 adds partitions and cleans
// nothing.
int CreateLogical(const SPACE_PARTITION *plan)
{
    int layout = 0;
    if (partition_layout_version_get(&layout) != 0) {
        VEMO_LOG("Failed to get partition layout");
        return -1;
    }
    const int id = VLIBCConfSupportRaid() ? PARTITION_ID_RAID : PARTITION_ID_LINUX;
    // The disks that start at partition 5 get their data area anew; a plan
    // that starts later only adds partitions behind those of a space.
    if (plan->partNo == 5) space_disk_data_partition_clean(plan);
    // The walk ends at the first element numbered above the limit, so that element and those
    // behind it create nothing, and the result is still success.
    for (const SPACE_PARTITION *e = plan; e && e->partNo <= kLastLogicalPartition; e = e->next) {
        for (int i = 0; e->pDisks && i < e->pDisks->nItem; ++i) {
            const char *disk = VLIBCSzListGet(e->pDisks, i);
            VEMO_LOG("[Info] Create multiple logical partition on %s, partNo: %d", disk, e->partNo);
            if (partition_logical_create(disk, &layout, e->partNo, e->ullSectors, id) != 0) {
                VEMO_LOG("Failed to create multiple logical partition of %s, partNo: %d, size: %llu", disk, e->partNo,
                         static_cast<unsigned long long>(e->ullSectors));
                return -1;
            }
        }
    }
    return 0;
}

}  // namespace

extern "C" int space_disk_data_partition_create(int type, const SPACE_PARTITION *pPlan)
{
    if (!pPlan) {
        VEMO_LOG("Bad parameters");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    switch (type) {
    case SPACE_DATA_PARTITION_PRIMARY:
        return CreatePrimary(pPlan);
    case SPACE_DATA_PARTITION_LOGICAL:
        return CreateLogical(pPlan);
    default:
        return 0;  // whole disks: nothing to create
    }
}
