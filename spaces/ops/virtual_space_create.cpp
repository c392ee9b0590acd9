// virtual_space_create: puts a layer on a space, with the layers above it
// unloaded around the change.
#include "vemo_vspace_table.h"

// Loads the space's UUID and layer items, checks permission, then unloads upper layers, builds the
// new one, records it and reloads the rest. Once the unload has succeeded, the reload runs whether
// or not the creation worked, so a failed create does not leave the upper layers down. The path of
// the final top device goes to szTopDevice.
extern "C" int virtual_space_create(SPACE_INFO *pSpace, int layerType, void *pConfEntry, char *szTopDevice,
                                    size_t cbTopDevice)
{
    if (!VEMO_ARG_OK(NULL != pSpace && NULL != szTopDevice && 0 < cbTopDevice, cbTopDevice)) return -1;
    char *uuid = nullptr;
    SzHash *hash = nullptr;
    if (virtual_space_common_input_get(pSpace, &uuid, &hash) != 0) {
        VEMO_LOG_ERRSTATE("Failed to get space info ");
        return -1;
    }
    void *conf = nullptr;
    int ret = -1;
    char under[VSPACE_DEVICE_SIZE] = "";
    char device[VSPACE_DEVICE_SIZE] = "";
    if (virtual_space_can_do(pSpace, VSPACE_ACTION_CREATE, layerType, nullptr) != 1) goto done;
    if (virtual_space_impl_unload_above(uuid, pSpace, layerType, hash, 1, under, sizeof(under)) != 0) {
        VEMO_LOG("Failed to unload top layer of space type [%X] of space [%s]", layerType, pSpace->szPath);
        VEMO_SET_ERR(VLIBERR_SYSCALL);
        goto done;
    }
    if (!pConfEntry) {
        // Fetched when the caller gives no entry; it has to outlive the create call, so it is
        // freed at the end.
        conf = virtual_space_impl_conf_get(layerType);
        const VSPACE_LAYER_ARGS args{{pSpace, conf, nullptr}};
        pConfEntry = virtual_space_impl_conf_search(layerType, &args);
    }
    {
        const char *beneath = under;
        if (virtual_space_impl_create(layerType, under, pSpace, pConfEntry, &hash, device, sizeof(device)) != 0) {
            // The upper layers go back on the device that remained.
            VEMO_SET_ERR(VLIBERR_SYSCALL);
        } else if (virtual_space_layer_set(uuid, hash) != 0) {
            VEMO_SET_ERR(VLIBERR_SYSCALL);
            // The layer exists although its record failed, so the upper layers must go on top of
            // it; ret stays -1.
            beneath = device;
        } else {
            beneath = device;
            ret = 0;
        }
        if (virtual_space_impl_reload_above(layerType, beneath, uuid, pSpace, hash, szTopDevice, cbTopDevice) != 0) {
            VEMO_LOG("failed to reload layer for [%X] on device [%s] of space [%s]", layerType, beneath,
                     pSpace->szPath);
            ret = -1;
        }
    }
    // The layer is in place by now, so a failed refresh of the space info is logged without
    // changing the result.
    if (ret == 0 && virtual_space_impl_info_fill(hash, pSpace) != 0)
        VEMO_LOG("Failed to check space info of [%s]", pSpace->szPath);
done:
    // conf is still null if the caller brought an entry or the check failed, and the call then
    // does nothing.
    virtual_space_impl_conf_free(layerType, conf);
    virtual_space_common_input_free(uuid, hash);
    return ret;
}
