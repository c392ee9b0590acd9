// virtual_space_layer_set: records one space's layers in the status file.
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include "private/vemo_fixed_file.h"
#include "vemo_vspace_table.h"
#include "vlibc_file.h"

namespace {

// True when the hash names no layer: the space's line must go.
bool WithoutLayers(const SzHash *pHash)
{
    for (const VSPACE_LAYER_IMPL *row = vemo::vspace::Names(); row->type != 0; row++) {
        if (row->szName && VLIBCSzHashGetValue(pHash, row->szName)) return false;
    }
    return true;
}

}  // namespace

extern "C" int virtual_space_layer_set(const char *szKey, const SzHash *pHash)
{
    if (!VEMO_ARG_OK(NULL != szKey && NULL != pHash, 0)) return -1;
    if (pHash->nItems <= 0) return 0;
    char *entry = virtual_space_layer_entry_tostr(pHash);
    if (!entry) return -1;
    FILE *holder = nullptr;
    if (virtual_space_layer_lock(LOCK_EX, &holder) != 0) {
        free(entry);
        return -1;
    }
    int ret = 0;
    if (WithoutLayers(pHash)) {
        // SPACE, REFERENCE and the line's own UUID only: no layer is left.
        // (A missing status file, or one that is not root's own, holds no
        // line to remove.)
        const int removed =
            vemo::FixedFileExists(VSPACE_LAYER_STATUS_FILE) ? VLIBCFileRemoveKey(VSPACE_LAYER_STATUS_FILE, szKey) : 1;
        if (removed < 1 && VLIBCErrorStateCode() != VLIBERR_NOT_FOUND) {
            VEMO_LOG_ERRSTATE("failed to remove key (%s) of %s. ret = %d ", szKey, VSPACE_LAYER_STATUS_FILE, removed);
            ret = -1;
        }
    } else if (VLIBCFileSetKeyValue(VSPACE_LAYER_STATUS_FILE, szKey, entry, "%s=\"%s\"\n") < 0) {
        VEMO_LOG_ERRSTATE("failed to set key value (%s/%s) into %s. ", szKey, entry, VSPACE_LAYER_STATUS_FILE);
        ret = -1;
    }
    virtual_space_layer_unlock(&holder);
    free(entry);
    if (ret == 0 && virtual_space_layer_conf_save() != 0) {
        const char *space = VLIBCSzHashGetValue(pHash, VSPACE_ITEM_SPACE);
        VEMO_LOG_ERRSTATE("failed to archive layer file for space[%s]. ", space ? space : "");
        ret = -1;
    }
    return ret;
}
