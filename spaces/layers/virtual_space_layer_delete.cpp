// virtual_space_layer_delete: removes a space's line, or the whole status file.
#include <errno.h>
#include <sys/file.h>
#include <unistd.h>

#include "private/vemo_dir_fd.h"
#include "private/vemo_fixed_file.h"
#include "vemo_vspace_table.h"
#include "vlibc_file.h"

extern "C" int virtual_space_layer_delete(const char *szKey, int blArchive)
{
    // Nothing to remove from a file that is not there, or not root's own.
    if (!vemo::FixedFileExists(VSPACE_LAYER_STATUS_FILE)) return 0;
    FILE *holder = nullptr;
    if (virtual_space_layer_lock(LOCK_EX, &holder) != 0) return -1;
    int ret = 0;
    if (szKey) {
        const int removed = VLIBCFileRemoveKey(VSPACE_LAYER_STATUS_FILE, szKey);
        if (removed < 1 && VLIBCErrorStateCode() != VLIBERR_NOT_FOUND) {
            VEMO_LOG_ERRSTATE("failed to remove key (%s) of %s. ret = %d ", szKey, VSPACE_LAYER_STATUS_FILE, removed);
            ret = -1;
        }
    } else if (vemo::EntryRemove(VSPACE_LAYER_STATUS_FILE) != 0 && errno != ENOENT) {
        VEMO_LOG("failed to remove %s, errno=%m", VSPACE_LAYER_STATUS_FILE);
        VEMO_SET_ERR(VLIBERR_REMOVE);
        ret = -1;
    }
    virtual_space_layer_unlock(&holder);
    if (ret == 0 && blArchive && virtual_space_layer_conf_save() != 0) ret = -1;
    return ret;
}
