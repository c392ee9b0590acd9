// virtual_space_impl_info_fill: the layer devices of a space record.
#include <string.h>

#include "vemo_vspace_table.h"

// Collects the top device and the snapshot origin device in local buffers and writes them to the
// record only once both have fitted, so a failure leaves the record unchanged; a layer that is
// absent from the hash gives an empty string.
extern "C" int virtual_space_impl_info_fill(const SzHash *pHash, SPACE_INFO *pSpace)
{
    if (!VEMO_ARG_OK(NULL != pHash && NULL != pSpace, 0)) return -1;
    char top[sizeof(pSpace->szTopDevice)] = "";
    if (virtual_space_impl_top_path_get(pHash, top, sizeof(top)) != 0) return -1;
    const VSPACE_LAYER_IMPL *origin = vemo::vspace::NameOf(VSPACE_LAYER_SNAPSHOT_ORG);
    const char *org = origin ? vemo::vspace::Item(pHash, origin->szName) : nullptr;
    char snap[sizeof(pSpace->szSnapOrgDevice)] = "";
    if (org && !vemo::vspace::CopyOut(org, snap, sizeof(snap))) return -1;
    memcpy(pSpace->szTopDevice, top, sizeof(top));
    memcpy(pSpace->szSnapOrgDevice, snap, sizeof(snap));
    return 0;
}
