// Helpers of the space super block readers and writers.
#include <string.h>

#include "vemo_external.h"
#include "vemo_space_block_io.h"

namespace vemo::spaces {

bool BlockReset(VEMO_BLOCK *block)
{
    SzList *uuids = block->pRaidUUIDs;
    memset(block, 0, sizeof *block);
    block->version = VEMO_BLOCK_VERSION;
    block->ssdCacheMode = VEMO_BLOCK_SSD_CACHE_NONE;
    block->pRaidUUIDs = uuids ? VLIBCSzListReset(uuids) : VLIBCSzListAlloc(1024);
    return block->pRaidUUIDs != NULL;
}

bool BlockDiskPath(const char *path, char *disk, size_t size)
{
    // A path cut to fit would name another device.
    if (disk_partition_num_remove(path, disk, size) != 0) return false;
    const DISK_PORT_TYPE port = external_disk_port_check(disk);
    return port != DISK_PORT_TYPE_INVALID && port != DISK_PORT_TYPE_NONE && port != DISK_PORT_TYPE_VEMOBOOT;
}

}  // namespace vemo::spaces
