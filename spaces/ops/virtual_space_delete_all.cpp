// virtual_space_delete_all: deletes every layer of a space, top down, and
// its line of the layer status file.
#include <string>

#include "vemo_vspace_table.h"

extern "C" int virtual_space_delete_all(SPACE_INFO *pSpace, char *szDevice, size_t cbDevice)
{
    if (!VEMO_ARG_OK(NULL != pSpace && NULL != szDevice && 0 < cbDevice, cbDevice)) return -1;
    char *uuid = nullptr;
    SzHash *hash = nullptr;
    if (virtual_space_common_input_get(pSpace, &uuid, &hash) != 0) {
        VEMO_LOG_ERRSTATE("Failed to get space info ");
        return -1;
    }
    int ret = 0;
    for (int i = vemo::vspace::RowCount() - 1; i >= 0 && ret == 0; i--) {
        const VSPACE_LAYER_IMPL &row = vemo::vspace::Rows()[i];
        if (!vemo::vspace::HasLayerItem(hash, row.szName)) continue;
        char under[VSPACE_DEVICE_SIZE * 2];
        if (virtual_space_impl_under_path_get(row.type, hash, under, sizeof(under)) != 0) {
            VEMO_LOG("Fail to get under dev path");
            ret = -1;
        } else if (vemo::vspace::CallDelete(row, vemo::vspace::Item(hash, row.szName), pSpace, under) < 0) {
            VEMO_LOG("Failed to delete [%s]", row.szName);
            ret = -1;
        }
    }
    if (ret == 0) {
        // By the space's UUID, or by the key its line was recorded under;
        // never the whole file.
        const char *key = uuid[0] ? uuid : vemo::vspace::Item(hash, VSPACE_ITEM_UUID);
        if (key && virtual_space_layer_delete(key, 1) != 0) {
            VEMO_SET_ERR(VLIBERR_SYSCALL);
            ret = -1;
        }
    }
    if (ret == 0) {
        const char *space = vemo::vspace::Item(hash, VSPACE_ITEM_SPACE);
        if (!vemo::vspace::CopyOut(space ? space : pSpace->szPath, szDevice, cbDevice)) ret = -1;
    }
    virtual_space_common_input_free(uuid, hash);
    return ret;
}
