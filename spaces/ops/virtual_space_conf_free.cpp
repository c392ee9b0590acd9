// virtual_space_conf_free: releases a list of virtual_space_conf_enum.
#include <stdlib.h>

#include "vemo_vspace_table.h"

// Hands each configuration back to its own layer kind before freeing the array; the walk relies on
// the closing type 0 entry.
extern "C" void virtual_space_conf_free(VSPACE_LAYER_CONF *pList)
{
    if (!pList) return;
    for (VSPACE_LAYER_CONF *item = pList; item->type != 0; item++) {
        const VSPACE_LAYER_IMPL *row = vemo::vspace::RowOf(item->type);
        if (row) vemo::vspace::CallConfFree(*row, item->pConf);
    }
    free(pList);
}
