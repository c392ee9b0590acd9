// lvm_vg_sb_free: frees a VG record with its PV and LV lists.
#include <stdlib.h>

#include "vemo_lvm.h"

extern "C" void lvm_vg_sb_free(LVM_VG_SB *pVG)
{
    if (!pVG) return;
    VLIBCSzListFree(pVG->pPVList);
    lvm_lv_info_free(pVG->pLVList);
    free(pVG);
}
