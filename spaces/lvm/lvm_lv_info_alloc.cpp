// lvm_lv_info_alloc: a new, zeroed LV record.
#include <stdlib.h>

#include "private/vemo_log.h"
#include "vemo_lvm.h"

extern "C" LVM_LV_INFO *lvm_lv_info_alloc(void)
{
    auto *lv = static_cast<LVM_LV_INFO *>(calloc(1, sizeof(LVM_LV_INFO)));
    if (!lv) VEMO_LOG("Failed to calloc, errno=%m");
    return lv;
}
