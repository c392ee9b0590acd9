// lvm_pv_sb_list_push: puts a PV record at the head of a list.
#include <stdlib.h>

#include "private/vemo_log.h"
#include "vemo_lvm.h"

extern "C" int lvm_pv_sb_list_push(LVM_PV_SB_LIST **ppList, LVM_PV_SB *pPV)
{
    if (!ppList || !pPV) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    auto *node = static_cast<LVM_PV_SB_LIST *>(calloc(1, sizeof(LVM_PV_SB_LIST)));
    if (!node) {
        VEMO_LOG("Failed to calloc, errno=%m");
        return -1;
    }
    node->pPV = pPV;
    node->next = *ppList;
    *ppList = node;
    return 0;
}
