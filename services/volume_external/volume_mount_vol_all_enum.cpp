// volume_mount_vol_all_enum: the mounted volumes of the chosen kinds.
#include "vemo_ext_volume.h"
#include "vemo_volume.h"

// Runs the internal, USB and eSATA enumerations in that order, handing the growing list from one
// to the next. With blOnlyFirst it stops as soon as one has produced a volume; an empty mask means
// internal volumes.
extern "C" VEMOVOLINFOLIST *volume_mount_vol_all_enum(int blOnlyFirst, int typeMask)
{
    if (typeMask == 0) typeMask = VOLUME_TYPE_INTERNAL;
    VEMOVOLINFOLIST *list = nullptr;
    if (typeMask & (VOLUME_TYPE_INTERNAL | VOLUME_TYPE_INTERNAL_X)) list = volume_mount_vol_info_enum(blOnlyFirst);
    if (blOnlyFirst && list) return list;
    if (typeMask & VOLUME_TYPE_USB) {
        list = volume_mount_vol_usb_enum(blOnlyFirst, list);
        if (blOnlyFirst && list) return list;
    }
    if ((typeMask & VOLUME_TYPE_SATA) && sata_dev_enum()) list = volume_mount_vol_sata_enum(blOnlyFirst, list);
    return list;
}
