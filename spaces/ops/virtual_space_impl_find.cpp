// virtual_space_impl_find: the table row of a layer type.
#include "vemo_vspace_table.h"

extern "C" const VSPACE_LAYER_IMPL *virtual_space_impl_find(int type)
{
    const VSPACE_LAYER_IMPL *row = vemo::vspace::RowOf(type);
    if (!row) VEMO_LOG("Not found implementation of %d", type);
    return row;
}
