// virtual_space_impl_conf_free: releases a configuration of a layer kind.
#include "vemo_vspace_table.h"

extern "C" void *virtual_space_impl_conf_free(int type, void *pConf)
{
    if (!pConf) return nullptr;
    const VSPACE_LAYER_IMPL *row = virtual_space_impl_find(type);
    if (!row || !row->ConfFree) return pConf;
    row->ConfFree(pConf);
    return nullptr;
}
