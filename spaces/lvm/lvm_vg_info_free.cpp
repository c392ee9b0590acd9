// lvm_vg_info_free: drops one share of a pool VG record; the last frees it.
#include <stdlib.h>

#include "vemo_lvm.h"

extern "C" void lvm_vg_info_free(LVM_VG_INFO *pVG)
{
    if (!pVG) return;
    if (pVG->refCount > 1) {
        --pVG->refCount;
        return;
    }
    VLIBCSzListFree(pVG->pPVList);
    lvm_lv_info_free(pVG->pLVList);
    free(pVG);
}
