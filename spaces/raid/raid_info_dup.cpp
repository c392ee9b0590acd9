// raid_info_dup: a deep copy of an array record; the copy lists the members
// in the reverse order.
#include <stdlib.h>
#include <string.h>

#include "private/vemo_log.h"
#include "vemo_raid_array.h"

extern "C" RAID_INFO *raid_info_dup(const RAID_INFO *pInfo)
{
    if (!pInfo) return nullptr;
    auto *copy = static_cast<RAID_INFO *>(malloc(sizeof(RAID_INFO)));
    if (!copy) {
        VEMO_LOG("failed to alloc, errno=%m");
        return nullptr;
    }
    memcpy(copy, pInfo, sizeof *copy);
    copy->pDisks = nullptr;
    for (const RAID_DISK *d = pInfo->pDisks; d; d = d->next) {
        auto *n = static_cast<RAID_DISK *>(malloc(sizeof(RAID_DISK)));
        if (!n) {
            VEMO_LOG("failed to alloc, errno=%m");
            raid_info_free(copy);
            return nullptr;
        }
        memcpy(n, d, sizeof *n);
        n->next = copy->pDisks;
        copy->pDisks = n;
    }
    return copy;
}
