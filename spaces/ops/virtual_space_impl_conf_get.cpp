// virtual_space_impl_conf_get: a new configuration of a layer kind.
#include "vemo_vspace_table.h"

extern "C" void *virtual_space_impl_conf_get(int type)
{
    const VSPACE_LAYER_IMPL *row = virtual_space_impl_find(type);
    return row && row->ConfGet ? row->ConfGet() : nullptr;
}
