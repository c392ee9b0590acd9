// The system reserve of a layout version, read from the layout table.
#include "devices/vemo_layout_reserve.h"

#include "vemo_partition.h"

namespace vemo::partition {

namespace {

const PARTITION_LAYOUT *RaidRow(int version)
{
    for (const PARTITION_LAYOUT &row : gPartitionLayoutTable)
        if (row.raid == 1 && !row.buildinStorage && static_cast<int>(row.version) == version) return &row;
    return nullptr;
}

}  // namespace

uint64_t LayoutReservedSectors(int version)
{
    const PARTITION_LAYOUT *row = RaidRow(version);
    if (!row) row = RaidRow(PARTITION_LAYOUT_VERSION_CURRENT);
    const PARTITION_ENTRY &swap = row->part[1];
    return swap.ullStart + swap.ullSize + row->ullDataGap;
}

}  // namespace vemo::partition
