// lvm_pv_remove: wipes the PV label of a device.
#include <string>
#include <vector>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_lvm.h"
#include "vemo_lvm_tools.h"

// Wipes the label with pvremove; -ff and -y let it go ahead without a question even when the PV is
// still part of a VG, as after a failed lvm_vg_remove.
extern "C" int lvm_pv_remove(const char *szDevPath)
try {
    if (!szDevPath) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    if (vemo::lvm::Run({"/sbin/pvremove", "-ff", "-y", szDevPath}) != 0) {
        VEMO_LOG("Failed to pvremove '%s'", szDevPath);
        return -1;
    }
    return 0;
}
VEMO_GUARD_END(-1)
