// space_disk_reserved_size_get: the sectors a disk keeps outside its data
// area.
#include "devices/vemo_layout_reserve.h"
#include "private/vemo_log.h"
#include "vemo_partition.h"
#include "vemo_space_task.h"

// Adds up, in sectors, the parts that the flags ask for. A result of 0 can mean that nothing is
// reserved, but also a failure: a null request, an unreadable layout, or an alignment request
// without a disk size.
extern "C" uint64_t space_disk_reserved_size_get(const SPACE_RESERVED_SIZE_REQ *pReq)
{
    if (!pReq) {
        VEMO_LOG("Bad parameters");
        return 0;
    }
    uint64_t sectors = 0;
    if (pReq->flags & SPACE_RESERVE_SYSTEM) {
        int layout = 0;
        if (pReq->pLayout) {
            layout = *pReq->pLayout;
        } else if (partition_layout_version_get(&layout) != 0) {
            VEMO_LOG("Failed to get layout partition, errno=0x%X", VLIBCErrorStateCode());
            return 0;
        }
        sectors = vemo::partition::LayoutReservedSectors(layout);
    }
    if (pReq->flags & SPACE_RESERVE_CYLINDER) sectors += 255 * 63 + 31;
    if (pReq->flags & SPACE_RESERVE_ALIGN) {
        if (pReq->ullDiskSize == 0) {
            VEMO_LOG("Bad parameters");
            return 0;
        }
        // The tail behind the last multiple of 32: a disk of 1000 sectors adds 8, one of 992 adds
        // 0.
        sectors += pReq->ullDiskSize & 31;
    }
    return sectors;
}
