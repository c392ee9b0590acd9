// lvm_lv_info_free: frees a whole chain of LV records.
#include <stdlib.h>

#include "vemo_lvm.h"

extern "C" void lvm_lv_info_free(LVM_LV_INFO *pList)
{
    while (pList) {
        LVM_LV_INFO *next = pList->next;
        free(pList);
        pList = next;
    }
}
