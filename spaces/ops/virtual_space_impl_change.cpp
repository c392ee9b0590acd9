// virtual_space_impl_change: each layer of a mask follows a changed UUID or
// reference path of its space.
#include "vemo_vspace_table.h"

extern "C" int virtual_space_impl_change(SPACE_INFO *pSpace, int flags, const char *szNewReference,
                                         const char *szCurrentUUID, const char *szNewUUID, int mask)
{
    const VSPACE_LAYER_CHANGE change{flags, pSpace, szCurrentUUID, szNewUUID, szNewReference};
    for (const VSPACE_LAYER_IMPL *row = vemo::vspace::Rows(); row->type != 0; row++) {
        if (!(mask & row->type) || !row->Change) continue;
        if (row->Change(&change) < 0)
            VEMO_LOG("Failed to change on vspace [%s] of space [%s]", row->szName, pSpace ? pSpace->szPath : "");
    }
    return 0;
}
