// lvm_vg_sb_list_free: frees a list of VG records and the records.
#include <stdlib.h>

#include "vemo_lvm.h"

extern "C" void lvm_vg_sb_list_free(LVM_VG_SB_LIST *pList)
{
    while (pList) {
        LVM_VG_SB_LIST *next = pList->next;
        lvm_vg_sb_free(pList->pVG);
        free(pList);
        pList = next;
    }
}
