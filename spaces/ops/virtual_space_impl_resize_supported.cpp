// virtual_space_impl_resize_supported: whether every layer of a mask can
// follow a grown device.
#include "vemo_vspace_table.h"

extern "C" int virtual_space_impl_resize_supported(int mask)
{
    for (const VSPACE_LAYER_IMPL *row = vemo::vspace::Rows(); row->type != 0; row++) {
        if ((mask & row->type) && !row->Resize) return 0;
    }
    return 1;
}
