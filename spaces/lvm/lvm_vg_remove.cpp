// lvm_vg_remove: removes a pool VG and its directory of LV links.
#include <string.h>

#include <filesystem>
#include <string>
#include <vector>

#include "private/vemo_dir_fd.h"
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_lvm.h"
#include "vemo_lvm_tools.h"

extern "C" int lvm_vg_remove(const char *szVGPath)
try {
    if (vemo::lvm::VgNumber(szVGPath) < 0) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    if (vemo::lvm::Run({"/sbin/vgremove", "-f", szVGPath}) != 0) {
        VEMO_LOG("Failed to vgremove '%s'", szVGPath);
        return -1;
    }
    if (vemo::EntryRemoveTree(szVGPath) != 0) {  // links inside are removed, not followed
        VEMO_LOG("Failed to rm -rf '%s'", szVGPath);
        return -1;
    }
    return 0;
}
VEMO_GUARD_END(-1)
