// raid_list_push: adds an array record to a RAID list; the head stays first.
#include <stdlib.h>

#include "private/vemo_log.h"
#include "vemo_raid_array.h"
#include "vlibc_error.h"

extern "C" int raid_list_push(RAID_LIST **ppList, RAID_INFO *pInfo)
{
    if (!VEMO_ARG_OK(NULL != ppList && NULL != pInfo, 0)) return -1;
    auto *node = static_cast<RAID_LIST *>(calloc(1, sizeof(RAID_LIST)));
    if (!node) {
        VEMO_LOG("Failed to allocate, errno=%m");
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return -1;
    }
    node->pInfo = pInfo;
    if (!*ppList) {
        *ppList = node;
    } else {
        node->next = (*ppList)->next;
        (*ppList)->next = node;
    }
    return 0;
}
