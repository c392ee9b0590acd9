// volume_mount_vol_sata_enum: placeholder; answers as a box without
// mounted eSATA disks and returns the list unchanged.
#include "vemo_volume.h"

extern "C" VEMOVOLINFOLIST *volume_mount_vol_sata_enum(int blOnlyFirst, VEMOVOLINFOLIST *pList)
{
    (void)blOnlyFirst;
    return pList;
}
