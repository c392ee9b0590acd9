// virtual_space_impl_conf_search: the configuration entry of a space.
#include "vemo_vspace_table.h"

// Returns null alike for an unknown type, a kind without a search, missing arguments and no match.
extern "C" void *virtual_space_impl_conf_search(int type, const VSPACE_LAYER_ARGS *pArgs)
{
    const VSPACE_LAYER_IMPL *row = virtual_space_impl_find(type);
    if (!row || !row->ConfSearch || !pArgs) return nullptr;
    void *entry = nullptr;
    if (!row->ConfSearch(pArgs, &entry)) return nullptr;
    return entry;
}
