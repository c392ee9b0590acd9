// virtual_space_delete: takes one layer off a space, with the layers above
// it unloaded around the change.
#include <string>

#include "vemo_vspace_table.h"

extern "C" int virtual_space_delete(SPACE_INFO *pSpace, int layerType, char *szTopDevice, size_t cbTopDevice)
{
    if (!VEMO_ARG_OK(NULL != pSpace && NULL != szTopDevice && 0 < cbTopDevice, cbTopDevice)) return -1;
    char *uuid = nullptr;
    SzHash *hash = nullptr;
    if (virtual_space_common_input_get(pSpace, &uuid, &hash) != 0) {
        VEMO_LOG_ERRSTATE("Failed to get space info ");
        return -1;
    }
    int ret = -1;
    char layer[VSPACE_DEVICE_SIZE] = "";
    char under[VSPACE_DEVICE_SIZE] = "";
    const VSPACE_LAYER_IMPL *row = vemo::vspace::RowOf(layerType);
    if (virtual_space_can_do(pSpace, VSPACE_ACTION_DELETE, layerType, nullptr) != 1) goto done;
    // Only a layer the space carries is deleted: its Delete never runs on
    // the space device itself.
    if (!row || !vemo::vspace::HasLayerItem(hash, row->szName)) {
        VEMO_LOG("Not found layer [%X] of space [%s]", layerType, pSpace->szPath);
        VEMO_SET_ERR(VLIBERR_NOT_FOUND);
        goto done;
    }
    if (virtual_space_impl_unload_above(uuid, pSpace, layerType, hash, 2, layer, sizeof(layer)) != 0) {
        VEMO_LOG("Failed to unload top layer of space type [%X] of space [%s]", layerType, pSpace->szPath);
        VEMO_SET_ERR(VLIBERR_SYSCALL);
        goto done;
    }
    {
        const char *beneath = layer;
        if (virtual_space_impl_delete(layerType, layer, pSpace, &hash, under, sizeof(under)) != 0) {
            VEMO_SET_ERR(VLIBERR_SYSCALL);
        } else {
            beneath = under;
            ret = 0;
            int recorded;
            if (uuid[0]) {
                recorded = virtual_space_layer_set(uuid, hash);
            } else {
                // The space's UUID reads empty: its line goes by the key it
                // was recorded under (never the whole file).
                const char *key = vemo::vspace::Item(hash, VSPACE_ITEM_UUID);
                recorded = key ? virtual_space_layer_delete(key, 1) : 0;
            }
            if (recorded != 0) {
                VEMO_SET_ERR(VLIBERR_SYSCALL);
                ret = -1;
            }
        }
        if (virtual_space_impl_reload_above(layerType, beneath, uuid, pSpace, hash, szTopDevice, cbTopDevice) != 0) {
            VEMO_LOG("failed to reload layer for [%X] on device [%s] of space [%s]", layerType, beneath,
                     pSpace->szPath);
            ret = -1;
        }
    }
done:
    virtual_space_common_input_free(uuid, hash);
    return ret;
}
