// volume_mount_vol_usb_enum: placeholder; answers as a box without mounted
// USB disks and returns the list unchanged.
#include "vemo_volume.h"

extern "C" VEMOVOLINFOLIST *volume_mount_vol_usb_enum(int blOnlyFirst, VEMOVOLINFOLIST *pList)
{
    (void)blOnlyFirst;
    return pList;
}
