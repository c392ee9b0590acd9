// space_partition_list_alloc: one empty element of a partition plan.
#include <stdlib.h>

#include "private/vemo_log.h"
#include "vemo_space_init.h"

// Makes a zeroed element, so its next pointer is null and it can go straight to
// space_partition_list_push, and gives it an empty disk list. The caller owns the result and frees
// it with space_partition_list_free; null means that one of the two allocations failed.
extern "C" SPACE_PARTITION *space_partition_list_alloc(void)
{
    auto *element = static_cast<SPACE_PARTITION *>(calloc(1, sizeof(SPACE_PARTITION)));
    if (!element) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return nullptr;
    }
    element->pDisks = VLIBCSzListAlloc(128);
    if (!element->pDisks) {
        free(element);
        return nullptr;
    }
    return element;
}
