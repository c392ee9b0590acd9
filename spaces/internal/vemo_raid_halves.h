// The members of a mirror that hold its data.
#ifndef VEMO_RAID_HALVES_H
#define VEMO_RAID_HALVES_H

#include "vemo_raid_array.h"

namespace vemo::raid {

// The n-th member (from 0) of the list, in list order, that is in sync:
// spares, faulty members and members still being rebuilt hold no data to
// build on. NULL when there are not that many.
inline RAID_DISK *InSyncMember(RAID_DISK *list, int n)
{
    for (RAID_DISK *d = list; d; d = d->next) {
        const int stale = RAID_DISK_FAULTY | RAID_DISK_ERROR | RAID_DISK_SPARE_SLOT | RAID_DISK_SPARE;
        if (!(d->state & RAID_DISK_IN_SYNC) || (d->state & stale)) continue;
        if (n-- == 0) return d;
    }
    return nullptr;
}

}  // namespace vemo::raid

#endif
