// space_disk_sys_partition_create_join: gives chosen disks their system
// partitions and joins them to the root (/dev/md0) and swap (/dev/md1)
// arrays.
#include <string.h>

#include "private/vemo_log.h"
#include "vemo_disk.h"
#include "vemo_disk_info.h"
#include "vemo_raid_array.h"
#include "vemo_space_init.h"
#include "vlibc_info.h"

namespace {

// Prepares the listed disks one by one and stops at the first failure; disks already done stay
// changed. With RAID, the state of the system arrays is read once and their device counts are
// raised before a disk joins; JoinStep then partitions disks that are not yet members and adds
// lacking partitions to those in need of repair. Without RAID, NonRaidStep partitions each disk
// other than the system disk. The array state is shared by the steps and freed after the loop.
constexpr int kNeedsRepair = 2;

// Raises the raid devices of a system array to the box's disk count.
void RaiseDeviceCount(const RAID_INFO *array, int maxDisks)
{
    // The count is raised, never lowered, and the call takes the difference: going from 4 to 12
    // passes 8. A failure is only logged, and the disks are still joined.
    if (!array || array->raidDisks >= maxDisks) return;
    if (raid_dev_count_change(array->szPath, maxDisks - array->raidDisks) != 0)
        VEMO_LOG_ERRSTATE("Failed to change RAID [%s] device count to %d, err=", array->szPath, maxDisks);
}

int CreateSystemPartitions(const char *disk)
{
    if (space_disk_sys_partition_create(disk) != 0) {
        VEMO_LOG("Failed to create system partition of disk path '%s', errno=0x%X", disk, VLIBCErrorStateCode());
        return -1;
    }
    return 0;
}

int AddPartition(const char *md, const char *disk, int partNo)
{
    char part[128];
    // The array is touched only once the partition path has been built.
    if (disk_device_partition_path_get(disk, partNo, part, sizeof part) != 0 || raid_add(md, part) != 0) {
        VEMO_LOG("Failed to add %s into %s", disk, md);
        return -1;
    }
    return 0;
}

int JoinStep(const RAID_SYSTEM *system, const char *disk, const DISK_PATH_INFO &where)
{
    int status = 0;
    // A negative result is an error, 0 means the disk is no member of the system arrays, and above
    // 0 status tells its condition.
    const int member = raid_system_disk_status_get(system, disk, &status);
    if (member < 0) return -1;
    if (member == 0) {
        // This wipes the disk, so it has to stay behind the test that the disk is no member.
        if (CreateSystemPartitions(disk) != 0) return -1;
        VEMO_LOG("[Info] Create system partition of disk path '%s', diskID.cnr=%d", disk, where.container);
        // Internal disks join the system arrays; disks in expansion units get the partitions but
        // are not added.
        if (where.container == DISK_CONTAINER_INTERNAL) {
            if (raid_system_add(disk) != 0) {
                VEMO_LOG("Failed to add system partition of %s, errno=0x%X", disk, VLIBCErrorStateCode());
                return -1;
            }
        } else if (where.container != DISK_CONTAINER_EUNIT) {
            VEMO_LOG("Bad disk type: '%s', errno=0x%X", disk, VLIBCErrorStateCode());
            return -1;
        }
        return 0;
    }
    // Members outside the box, or with a status other than kNeedsRepair, are left alone and count
    // as success.
    if (where.container != DISK_CONTAINER_INTERNAL || status != kNeedsRepair) return 0;
    int root = 0, swap = 0;
    if (raid_system_disk_status_detail_get(system, disk, &root, &swap) < 0) {
        VEMO_LOG("Fail to get system raid status of [%s]", disk);
        return -1;
    }
    if (root == RAID_DISK_NOT_MEMBER && AddPartition("/dev/md0", disk, 1) != 0) return -1;
    // Partition 1 belongs to root and 2 to swap, each added only where it is lacking. Swap also
    // needs the disk to be assigned to it; a disk that is not assigned is no failure.
    if (swap == RAID_DISK_NOT_MEMBER && disk_is_assigned_to_swap(disk) > 0 && AddPartition("/dev/md1", disk, 2) != 0)
        return -1;
    return 0;
}

// Without RAID the system disk keeps its partitions.
int NonRaidStep(const char *disk)
{
    char system[128] = "";
    // Only the length of the disk's path is compared, so a system device /dev/sda1 matches the
    // disk /dev/sda.
    if (disk_sys_device_path_get(system, sizeof system) == 0 && strncmp(system, disk, strlen(disk)) == 0) return 0;
    return CreateSystemPartitions(disk);
}

}  // namespace

extern "C" int space_disk_sys_partition_create_join(const SzList *pDisks)
{
    if (!pDisks) {
        VEMO_LOG("Bad parameters");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    const bool raid = VLIBCConfSupportRaid() != 0;
    RAID_SYSTEM system{};
    if (raid) {
        if (raid_system_get(&system) != 0) {
            VEMO_LOG("Failed to get system RAID info for %s, errno=0x%X",
                     pDisks->nItem > 0 ? VLIBCSzListGet(pDisks, 0) : "", VLIBCErrorStateCode());
            return -1;
        }
        const int maxDisks = VLIBCConfMaxDisksGet();
        // Raised before the loop, so that the arrays can have device slots for the disks about to
        // join.
        RaiseDeviceCount(system.pRoot, maxDisks);
        RaiseDeviceCount(system.pSwap, maxDisks);
    }
    int result = 0;
    for (int i = 0; i < pDisks->nItem && result == 0; ++i) {
        const char *disk = VLIBCSzListGet(pDisks, i);
        DISK_PATH_INFO where{};
        // The path is parsed first because JoinStep decides by the container found in it.
        if (disk_path_parse(disk, &where) < 0 || (raid ? JoinStep(&system, disk, where) : NonRaidStep(disk)) != 0) {
            VEMO_LOG("Failed to parse disk path %s, errno=0x%X", disk, VLIBCErrorStateCode());
            result = -1;
        }
    }
    // Failures in the loop set result instead of returning, so the array state is freed on that
    // path as well.
    if (raid) raid_system_free(&system);
    return result;
}
