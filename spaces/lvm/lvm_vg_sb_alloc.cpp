// lvm_vg_sb_alloc: a new, zeroed VG record with an empty PV list.
#include <errno.h>
#include <stdlib.h>

#include "private/vemo_log.h"
#include "vemo_lvm.h"

extern "C" LVM_VG_SB *lvm_vg_sb_alloc(void)
{
    auto *vg = static_cast<LVM_VG_SB *>(calloc(1, sizeof(LVM_VG_SB)));
    if (!vg) {
        VEMO_LOG("Failed to allocate LVM_VG_SB , errno=%m");
        return nullptr;
    }
    vg->pPVList = VLIBCSzListAlloc(0);
    if (!vg->pPVList) {
        VEMO_LOG("Failed to allocate list, errno=0x%X", errno);
        free(vg);
        return nullptr;
    }
    return vg;
}
