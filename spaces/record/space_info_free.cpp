// space_info_free: frees a list of spaces; each record drops its share of
// the VG and the RAID list it carries.
#include <stdlib.h>

#include "vemo_lvm.h"
#include "vemo_raid_array.h"
#include "vemo_space.h"

extern "C" void space_info_free(SPACE_INFO *pList)
{
    while (pList) {
        SPACE_INFO *next = pList->next;
        lvm_vg_info_free(pList->pVG);
        raid_list_free(pList->pRaidList);
        free(pList);
        pList = next;
    }
}
