// lvm_vg_sb_list_search: the first VG of a list with a UUID or holding a PV.
#include <string.h>

#include "private/vemo_log.h"
#include "vemo_lvm.h"

// Walks the list and stops at the first VG that matches either key of the query; returns 1, 0 for
// none, or -1. *ppFound points into the list, so it lasts only as long as the list does.
extern "C" int lvm_vg_sb_list_search(LVM_VG_SB_LIST *pList, const LVM_VG_SB_QUERY *pQuery, LVM_VG_SB **ppFound)
{
    if (!pQuery || !ppFound) {
        VEMO_LOG_PRI(LOG_DEBUG, "Bad parameters");
        return -1;
    }
    *ppFound = nullptr;
    for (LVM_VG_SB_LIST *node = pList; node; node = node->next) {
        LVM_VG_SB *vg = node->pVG;
        if (!vg) continue;
        // A null key matches nothing, so a query may set just one.
        const bool uuid = pQuery->szVGUUID && strcmp(vg->szUUID, pQuery->szVGUUID) == 0;
        const bool pv = pQuery->szPVPath && vg->pPVList && VLIBCSzListFind(vg->pPVList, pQuery->szPVPath) >= 0;
        if (uuid || pv) {
            *ppFound = vg;
            return 1;
        }
    }
    return 0;
}
