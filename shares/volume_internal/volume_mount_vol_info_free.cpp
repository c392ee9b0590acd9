// volume_mount_vol_info_free: frees a list of mounted volumes.
#include <stdlib.h>

#include "vemo_volume.h"

extern "C" void volume_mount_vol_info_free(VEMOVOLINFOLIST *pList)
{
    while (pList) {
        VEMOVOLINFOLIST *next = pList->next;
        free(pList);
        pList = next;
    }
}
