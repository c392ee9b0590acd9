
/*
 * Recognises the layout version of a disk by comparing the start, size and type of partitions 1
 * and 2 with the rows of gPartitionLayoutTable. Rows for another raid value or another built-in
 * storage setting are passed over, and the first exact match gives the version.
 */
#include "private/vemo_log.h"
#include "vemo_partition.h"
#include "vlibc_info.h"

extern "C" int partition_check_layout(const char *szDisk, int raid, int *pVersion)
{
    if (!szDisk) return 0;
    const unsigned int buildin = VLIBCConfSupportCheck("support_buildin_storage") ? 1 : 0;

    PARTITION_ENTRY read[2];
    for (int i = 0; i < 2; i++) {
        unsigned long long start = 0;
        int id = 0;
        unsigned long long size = RCPartitionConfigs(i + 1, szDisk, &start, &id);
        // A size of all ones means the partition is absent, so no row can match.
        if (size == PARTITION_SECTORS_ALL_ONES) {
            VEMO_LOG_PRI(LOG_DEBUG, "%s: dont contain partition [%d]", szDisk, i + 1);
            return 0;
        }
        read[i] = {start, size, static_cast<uint32_t>(id)};
    }
    for (const PARTITION_LAYOUT &row : gPartitionLayoutTable) {
        if (static_cast<int>(row.raid) != raid || row.buildinStorage != buildin) continue;
        bool same = true;
        for (int i = 0; i < 2; i++)
            same = same && row.part[i].ullStart == read[i].ullStart && row.part[i].ullSize == read[i].ullSize &&
                   row.part[i].type == read[i].type;
        if (!same) continue;
        // pVersion may be null when only the yes or no matters.
        if (pVersion) *pVersion = static_cast<int>(row.version);
        return 1;
    }
    return 0;
}
