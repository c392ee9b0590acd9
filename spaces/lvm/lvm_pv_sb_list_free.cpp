// lvm_pv_sb_list_free: frees a list of PV records and the records.
#include <stdlib.h>

#include "vemo_lvm.h"

extern "C" void lvm_pv_sb_list_free(LVM_PV_SB_LIST *pList)
{
    while (pList) {
        LVM_PV_SB_LIST *next = pList->next;
        free(pList->pPV);
        free(pList);
        pList = next;
    }
}
