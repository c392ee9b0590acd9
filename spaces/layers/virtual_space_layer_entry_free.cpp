// virtual_space_layer_entry_free: frees a list of entry items.
#include <stdlib.h>

#include "vemo_vspace.h"

extern "C" void virtual_space_layer_entry_free(VSPACE_LAYER_ITEM **ppItems)
{
    if (!ppItems) return;
    VSPACE_LAYER_ITEM *item = *ppItems;
    while (item) {
        VSPACE_LAYER_ITEM *next = item->next;
        free(item);
        item = next;
    }
    *ppItems = nullptr;
}
