/*
 * Finds the one layout version that a whole list of disks shares. Each name goes through
 * partition_check_layout in the box's RAID mode, and the first disk that is unrecognised or
 * disagrees with the one before it ends the walk with -1. *pVersion is written only once the whole
 * list has agreed.
 */
#include "private/vemo_log.h"
#include "vemo_partition.h"
#include "vlibc_info.h"

extern "C" int partition_layout_get_by_disk(const SzList *pDisks, int *pVersion)
{
    if (!pDisks || pDisks->nItem <= 0 || !pVersion) {
        VEMO_LOG("BAD PARAMETERS");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    const int raid = VLIBCConfSupportRaid();
    int last = 0;
    for (int i = 0; i < pDisks->nItem; i++) {
        const char *disk = VLIBCSzListGet(pDisks, i);
        int version = 0;
        if (!disk || partition_check_layout(disk, raid, &version) != 1) {
            VEMO_LOG("Partition layout is not recognized on disk '%s'", disk ? disk : "");
            return -1;
        }
        // The first disk has no predecessor, so last means something only from i = 1 on.
        if (i > 0 && version != last) {
            VEMO_LOG("Partition layout is not the same of disk '%s' (layout version: %d), last version layout is '%d'",
                     disk, version, last);
            return -1;
        }
        last = version;
    }
    *pVersion = last;
    return 0;
}
