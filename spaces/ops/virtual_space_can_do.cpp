// virtual_space_can_do: whether a layer action is allowed on a space.
#include "vemo_vspace_table.h"

namespace {

// The layer kind's own checks: whether it is supported here and allows the action.
bool KindAllows(const VSPACE_LAYER_IMPL &row, SPACE_INFO *pSpace, int action)
{
    // The configuration is fetched before the support check, so both refusals must still reach
    // CallConfFree below. The entry is looked up in it, hence the release after CallCanDo.
    void *conf = vemo::vspace::CallConfGet(row);
    void *entry = vemo::vspace::CallConfSearch(row, pSpace, conf);
    bool allowed = true;
    if (!vemo::vspace::CallIsSupport(row)) {
        VEMO_SET_ERR(vemo::vspace::kErrNotSupported);
        allowed = false;
    } else if (!vemo::vspace::CallCanDo(row, pSpace->type, entry, action)) {
        VEMO_SET_ERR(VLIBERR_PERMISSION);
        allowed = false;
    }
    vemo::vspace::CallConfFree(row, conf);
    return allowed;
}

}  // namespace

extern "C" int virtual_space_can_do(const SPACE_INFO *pSpace, int action, int layerType, int *pOut)
{
    if (!VEMO_ARG_OK(NULL != pSpace, 0)) return -1;
    // The slots take the record as their callers hand it; none changes it here.
    SPACE_INFO *space = const_cast<SPACE_INFO *>(pSpace);
    // Type 0 and VSPACE_LAYER_ALL name no single kind, so they skip the table lookup and the
    // kind's own checks.
    if (layerType != 0 && layerType != VSPACE_LAYER_ALL) {
        const VSPACE_LAYER_IMPL *row = vemo::vspace::RowOf(layerType);
        if (!row) {
            VEMO_LOG("Not found implementation of %d", layerType);
            VEMO_SET_ERR(VLIBERR_NO_IMPLEMENTATION);
            // A refusal returns 0 with the error set, while a null space returns -1; callers
            // therefore test for exactly 1. These early returns leave *pOut untouched.
            return 0;
        }
        if (!KindAllows(*row, space, action)) return 0;
    }
    int mask = 0;
    if (virtual_space_layer_num_get(pSpace, &mask) != 0) {
        VEMO_SET_ERR(VLIBERR_SYSCALL);
        return 0;
    }
    if (action < 0 || action > VSPACE_ACTION_CHANGE) {
        VEMO_LOG("bad action (%d) [%s]", action, pSpace->szPath);
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return 0;
    }
    // Layer types are bits of the mask: with mask 6, type 2 is present and type 1 is not. Type 0
    // matches nothing.
    const bool present = (mask & layerType) != 0;
    int allowed = 1;
    int out = 0;
    switch (action) {
    case 0:
    case 2:
    case 5:
    case 7:
    case 8:
        // These actions need the layer to be absent; action 4 below needs it present.
        if (present) {
            VEMO_SET_ERR(VLIBERR_LAYER_STATE);
            allowed = 0;
        }
        out = allowed;
        break;
    case 4:
        if (!present) {
            VEMO_SET_ERR(VLIBERR_NOT_FOUND);
            allowed = 0;
        }
        out = 1;
        break;
    case 11:
        // Set to 1 when the space has layers and that combination does not support resizing; the
        // action itself stays allowed.
        out = mask != 0 && !virtual_space_impl_resize_supported(mask);
        break;
    case 12:
        out = 0;
        break;
    default:  // 1, 3, 6, 9, 10
        out = mask != 0;
        break;
    }
    if (pOut) *pOut = out;
    return allowed;
}
