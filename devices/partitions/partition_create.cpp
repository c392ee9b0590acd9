/*
 * Creates either data partition 3 or system partitions 1 and 2 of a disk through sfdisk, with
 * gaps, sizes and types taken from the layout row for the version and the box's RAID support.
 * Partition 1 is made on the spot, while the arguments for partition 2 or 3 are kept in one vector
 * that the shared end of the function runs.
 */
#include <stdint.h>

#include <string>
#include <vector>

#include "private/vemo_log.h"
#include "vemo_sfdisk.h"
#include "vemo_ha.h"
#include "vemo_partition.h"
#include "vemo_smart.h"
#include "vlibc_info.h"

using vemo::sfdisk::Dec;
using vemo::sfdisk::Hex;

extern "C" int partition_create(const char *szDisk, int flags, const int *pVersion)
{
    if (!szDisk || !(flags & (PARTITION_CREATE_SYSTEM | PARTITION_CREATE_DATA))) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    int version = 0;
    // A null pVersion means the version comes from partition_layout_version_get.
    if (pVersion) {
        version = *pVersion;
    } else if (partition_layout_version_get(&version) != 0) {
        VEMO_LOG("Failed to get partition version");
        return -1;
    }
    const int raid = VLIBCConfSupportRaid();
    const int idx = partition_layout_index_get(version, raid);
    if (idx < 0) {
        VEMO_LOG("Failed to get partition layout: version=%d", version);
        return -1;
    }
    const PARTITION_LAYOUT &row = gPartitionLayoutTable[idx];
    const unsigned int dataType = raid ? PARTITION_ID_RAID : PARTITION_ID_LINUX;
    const unsigned int sysType = raid ? PARTITION_ID_RAID : PARTITION_ID_LINUX;
    const unsigned int swapType = raid ? PARTITION_ID_RAID : PARTITION_ID_SWAP;

    std::vector<std::string> last;
    // The data flag is tested first, so a call that carries it makes partition 3 only; the system
    // pair takes a call without it.
    if (flags & PARTITION_CREATE_DATA) {
        // HaCall answers 0 when the HA library or its function is missing, so that case takes the
        // same path as a box without HA. With a gap of 2048, a haSize of 4096 gives "-j2048" and
        // "-z4096", while 0 gives "-j2048" and "-z-1".
        uint64_t haSize = ha_is_running() ? ha_partition_size_get(szDisk, 3) : 0;
        if (haSize != 0) {
            last = {"-N3", "-uS", "-q", "-f", "-j" + Dec(row.ullDataGap), "-z" + Dec(haSize), "-t" + Hex(dataType),
                    "-F",  szDisk};
        } else {
            last = {"-N3"};
            if (disk_interface_type_get(szDisk) == DISK_INTERFACE_SAS) last.push_back("-A");
            last.insert(last.end(),
                        {"-uS", "-q", "-f", "-j" + Dec(row.ullDataGap), "-z-1", "-t" + Hex(dataType), "-F", szDisk});
        }
    } else {
        // This must succeed before sfdisk adds partition 1.
        if (partition_table_add(szDisk) != 0) {
            VEMO_LOG("Failed to partition disk %s, err=%d", szDisk, 255);
            return -1;
        }
        std::vector<std::string> first = {
            "-N1", "-uS", "-q", "-f", "-j" + Dec(row.part[0].ullStart), "-z" + Dec(row.ullSysSize), "-t" + Hex(sysType),
            "-F",  szDisk};
        int rc = vemo::sfdisk::Run(first);
        if (rc != 0) {
            VEMO_LOG("Failed to partition disk %s, err=%d", szDisk, rc);
            return -1;
        }
        last = {"-N2", "-uS", "-q", "-f", "-j0", "-z" + Dec(row.ullSwapSize), "-t" + Hex(swapType), "-F", szDisk};
    }
    // Nothing is rolled back: if partition 2 fails here, partition 1 already exists.
    int rc = vemo::sfdisk::Run(last);
    if (rc != 0) {
        VEMO_LOG("Failed to [%s], err=%d", vemo::sfdisk::CommandLine(last).c_str(), rc);
        return -1;
    }
    return 0;
}
