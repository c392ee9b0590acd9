// lvm_vg_info_alloc: a new, zeroed pool VG record with an empty PV list.
#include <stdlib.h>

#include "private/vemo_log.h"
#include "vemo_lvm.h"

extern "C" LVM_VG_INFO *lvm_vg_info_alloc(void)
{
    auto *vg = static_cast<LVM_VG_INFO *>(calloc(1, sizeof(LVM_VG_INFO)));
    if (!vg) {
        VEMO_LOG("failed to alloc VG info, errno=%m");
        return nullptr;
    }
    vg->refCount = 1;
    vg->pPVList = VLIBCSzListAlloc(0);
    if (!vg->pPVList) {
        VEMO_LOG("failed to alloc PV list, errno=%m");
        free(vg);
        return nullptr;
    }
    return vg;
}
