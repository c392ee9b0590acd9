// lvm_lv_info_push: appends an LV record at the tail of a chain.
#include "private/vemo_log.h"
#include "vemo_lvm.h"

extern "C" int lvm_lv_info_push(LVM_LV_INFO **ppList, LVM_LV_INFO *pLV)
{
    if (!ppList || !pLV) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    pLV->next = nullptr;
    LVM_LV_INFO **tail = ppList;
    while (*tail) tail = &(*tail)->next;
    *tail = pLV;
    return 0;
}
