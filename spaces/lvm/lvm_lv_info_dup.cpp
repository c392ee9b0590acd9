// lvm_lv_info_dup: a copy of a chain of LV records, in the same order.
#include <string.h>

#include "vemo_lvm.h"

extern "C" LVM_LV_INFO *lvm_lv_info_dup(const LVM_LV_INFO *pList)
{
    LVM_LV_INFO *copy = nullptr;
    for (const LVM_LV_INFO *lv = pList; lv; lv = lv->next) {
        LVM_LV_INFO *one = lvm_lv_info_alloc();
        if (!one) {
            lvm_lv_info_free(copy);
            return nullptr;
        }
        memcpy(one, lv, sizeof *one);
        lvm_lv_info_push(&copy, one);
    }
    return copy;
}
