// virtual_space_conf_enum: the configuration of every layer kind.
#include <stdlib.h>

#include "vemo_vspace_table.h"

// Walks the layer table and collects one configuration per row, in table order. The zeroed extra
// element gives the list its type 0 end mark and is not in the returned count. The caller releases
// it with virtual_space_conf_free.
extern "C" int virtual_space_conf_enum(VSPACE_LAYER_CONF **ppList)
{
    if (!VEMO_ARG_OK(NULL != ppList, 0)) return -1;
    const int count = vemo::vspace::RowCount();
    auto *list = static_cast<VSPACE_LAYER_CONF *>(calloc(count + 1, sizeof(VSPACE_LAYER_CONF)));
    if (!list) {
        VEMO_LOG("failed to calloc, errno=%m");
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return -1;
    }
    for (int i = 0; i < count; i++) {
        const VSPACE_LAYER_IMPL &row = vemo::vspace::Rows()[i];
        list[i].type = row.type;
        list[i].pConf = vemo::vspace::CallConfGet(row);
    }
    *ppList = list;
    return count;
}
