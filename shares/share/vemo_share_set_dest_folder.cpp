// VEMOShareSetDestFolder: prepares the folder a copy goes to.
#include <errno.h>
#include <string.h>
#include <sys/stat.h>

#include "private/vemo_dir_fd.h"
#include "private/vemo_guarded.h"
#include "vemo_share.h"
#include "vemo_share_move.h"
#include "vlibc_error.h"

extern "C" int VEMOShareSetDestFolder(const char *szPath, int blKeep, mode_t mode)
try {
    if (!szPath || !*szPath) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    struct stat st;
    if (vemo::EntryStat(szPath, &st) == 0 && S_ISDIR(st.st_mode)) {
        if (blKeep) return 0;
        if (vemo::sharemove::RemoveTree(szPath) < 0) {
            VEMO_LOG("Failed to rmdir : %s", szPath);
            VEMO_SET_ERR(VLIBERR_REMOVE);
            return -1;
        }
    }
    // Made and given its mode through a descriptor: a link put at the
    // name (or in place of the new folder) is refused, never followed.
    if (!vemo::DirMakePath(szPath, mode, false).valid()) {
        int err = errno;
        VEMO_LOG("Failed to mkdir : %s , reason=%s", szPath, strerror(err));
        VEMO_SET_ERR(err == ENOSPC ? VLIBERR_NO_SPACE : VLIBERR_MKDIR);
        return -1;
    }
    return 0;
}
VEMO_GUARD_END(-1)
