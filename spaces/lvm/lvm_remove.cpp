// lvm_remove: removes a VG, its PVs and what is left of it on the system.
#include "private/vemo_log.h"
#include "vemo_lvm.h"

extern "C" int lvm_remove(const char *szVGPath, const SzList *pPVList)
{
    if (!szVGPath) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    if (lvm_vg_remove(szVGPath) != 0) VEMO_LOG("failed to remove VG %s", szVGPath);
    for (int i = 0; pPVList && i < pPVList->nItem; ++i) lvm_pv_remove(VLIBCSzListGet(pPVList, i));
    lvm_remove_dev(szVGPath);
    return 0;
}
