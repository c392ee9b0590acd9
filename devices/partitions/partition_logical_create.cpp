/*
 * Creates one partition numbered 5 or higher by running sfdisk with an explicit start sector,
 * worked out from the partition before it. The layout table supplies the gap, and the disk's table
 * type decides what partition 5 is measured from: a newly made extended partition on MBR,
 * partition 2 on GPT. Asking for partition 5 first cleans the data partitions, so a set has to be
 * created in ascending order, beginning with 5.
 */
#include <stdint.h>

#include <string>
#include <vector>

#include "devices/vemo_layout_reserve.h"
#include "private/vemo_log.h"
#include "vemo_sfdisk.h"
#include "vemo_disk_info.h"
#include "vemo_ha.h"
#include "vemo_partition.h"
#include "vlibc_info.h"

using vemo::sfdisk::Dec;
using vemo::sfdisk::Hex;

namespace {

constexpr const char *kPartitionLog = "/var/log/partition";
constexpr unsigned long long kCylinder = 16065;       // 255 x 63 sectors
constexpr unsigned long long kLogicalOffset = 16096;  // a cylinder and 31 sectors

// Replaces the data partitions by an extended partition 3 over the disk
// less the reserve of the version. 0 / -1.
int MakeExtended(const char *szDisk, int version, unsigned long long gap)
{
    unsigned long long sectors = 0;
    int rc = disk_size_get(szDisk, &sectors);
    if (rc != 1) {
        VEMO_LOG("failed to get disk size: %s, ret = %d", szDisk, rc);
        // Zero sectors ends in the size check below, which turns the failed query into -1.
        sectors = 0;
    }
    // The reserve comes from the RAID row of the version, whatever the box's own mode; versions
    // without such a row, like 3 and 5, use the current version's.
    const unsigned long long reserved = vemo::partition::LayoutReservedSectors(version);
    // A disk smaller than the reserve has no room: no size, not a wrapped one.
    unsigned long long size = sectors > reserved ? sectors - reserved : 0;
    // Cuts to whole cylinders first and then to a multiple of 32, so the result need not be a
    // whole number of cylinders any more: 100000 becomes 96390 (6 x 16065) and then 96384.
    size -= size % kCylinder;
    size -= size % 32;
    VEMO_LOG_PRI(LOG_DEBUG, "disk %s, size: %llu, reserved: %llu, after cylin: %llu", szDisk, sectors, reserved, size);
    if (size == 0) {
        VEMO_LOG("Failed to get ext partition size [%s], size=%llu", szDisk, size);
        return -1;
    }
    std::vector<std::string> args = {"-N3", "-E", "-uS", "-q", "-f", "-j" + Dec(gap), "-z" + Dec(size),
                                     "-tf", "-F", szDisk};
    rc = vemo::sfdisk::Run(args);
    if (rc != 0) {
        VEMO_LOG("Failed to [%s], err=%d", vemo::sfdisk::CommandLine(args).c_str(), rc);
        return -1;
    }
    return 0;
}

}  // namespace

extern "C" int partition_logical_create(const char *szDisk, const int *pVersion, int partNum,
                                        unsigned long long ullSize, int id)
{
    if (!szDisk || !pVersion || partNum <= 4) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    VEMO_LOG("partition layout: %d", *pVersion);
    const int idx = partition_layout_index_get(*pVersion, VLIBCConfSupportRaid());
    if (idx < 0) {
        VEMO_LOG("Failed to get partition layout: version=%d", *pVersion);
        return -1;
    }
    const unsigned long long gap = gPartitionLayoutTable[idx].ullDataGap;

    // Read before any cleaning, because the choices for partition 5 below depend on the type the
    // disk had on entry.
    int table = PARTITION_TABLE_MBR;
    if (partition_table_type_get(szDisk, &table) != 0) {
        VEMO_LOG("Failed to get partition layout of '%s'", szDisk);
        return -1;
    }

    int prev = partNum - 1;
    if (partNum == 5) {
        if (table != PARTITION_TABLE_MBR && table != PARTITION_TABLE_GPT) {
            VEMO_LOG("bad partition type: %d", table);
            return -1;
        }
        if (partition_clean(szDisk, PARTITION_CLEAN_DATA) != 0) {
            VEMO_LOG("Failed to clean the data partitions of %s", szDisk);
            return -1;
        }
        if (table == PARTITION_TABLE_MBR && MakeExtended(szDisk, *pVersion, gap) != 0) return -1;
        // On MBR the new partition lies inside extended partition 3; GPT has no extended
        // partition, so the reference is partition 2, the last one before the data area.
        prev = table == PARTITION_TABLE_MBR ? 3 : 2;
    }
    unsigned long long prevStart = 0;
    const unsigned long long prevSize = RCPartitionConfigs(prev, szDisk, &prevStart, nullptr);
    if (prevSize == PARTITION_SECTORS_ALL_ONES) {
        VEMO_LOG("Failed to RCPartitionConfigs: %d", prev);
        return -1;
    }
    // Partitions after 5 follow the end of their predecessor: a start of 9453280 and a size of
    // 1000000 put the next one at 10469376.
    unsigned long long start = prevStart + kLogicalOffset + prevSize;
    // The size of partition 3 is left out on MBR because partition 5 lies within it: an extended
    // start of 9437184 gives 9453280. On GPT the size of partition 2 and the gap must be added:
    // 4980736 + 4194304 + 262144 + 16096 is 9453280 as well.
    if (partNum == 5)
        start = table == PARTITION_TABLE_MBR ? prevStart + kLogicalOffset : prevStart + kLogicalOffset + gap + prevSize;

    std::string size = "-1";
    // While HA is running, its non-zero size takes precedence over the caller's; the "-1" stays
    // only when neither gives a size.
    uint64_t haSize = ha_is_running() ? ha_partition_size_get(szDisk, 2) : 0;
    if (haSize != 0) size = Dec(haSize);
    else if (ullSize != 0) size = Dec(ullSize);

    std::vector<std::string> args = {"-N" + std::to_string(partNum),
                                     "-uS",
                                     "-q",
                                     "-f",
                                     "-o" + Dec(start),
                                     "-z" + size,
                                     "-t" + Hex(static_cast<unsigned int>(id)),
                                     "-F",
                                     szDisk};
    const std::string line = vemo::sfdisk::CommandLine(args);
    VEMO_LOG_PRI(LOG_DEBUG, "%s", line.c_str());
    int rc = -1;
    // One retry with the same arguments; the start is explicit, so the second run asks for the
    // same place. Both runs append their output to the log.
    for (int attempt = 0; attempt < 2 && rc != 0; attempt++)
        rc = vemo::sfdisk::Run(args, vemo::sfdisk::Output::kAppend, kPartitionLog);
    if (rc != 0) {
        VEMO_LOG("Failed to [%s], err=%d", line.c_str(), rc);
        return -1;
    }
    return 0;
}
