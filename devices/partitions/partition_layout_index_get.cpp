/*
 * Turns a version and a RAID flag into a row index of gPartitionLayoutTable, or -1 when no row
 * matches; version 0 selects the current layout.
 */
#include "vemo_partition.h"
#include "vlibc_info.h"

extern "C" int partition_layout_index_get(int version, int raid)
{
    if (version == 0) version = PARTITION_LAYOUT_VERSION_CURRENT;
    // Reduced to exactly 0 or 1 because the table column is compared for equality.
    const unsigned int buildin = VLIBCConfSupportCheck("support_buildin_storage") ? 1 : 0;
    for (int i = 0; i < PARTITION_LAYOUT_COUNT; i++) {
        const PARTITION_LAYOUT &row = gPartitionLayoutTable[i];
        if (static_cast<int>(row.version) == version && static_cast<int>(row.raid) == raid &&
            row.buildinStorage == buildin)
            return i;
    }
    return -1;
}
