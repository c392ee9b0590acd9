// virtual_space_impl_name_get: the item name of a layer type.
#include "vemo_vspace_table.h"

extern "C" const char *virtual_space_impl_name_get(int type)
{
    const VSPACE_LAYER_IMPL *row = virtual_space_impl_find(type);
    return row ? row->szName : nullptr;
}
