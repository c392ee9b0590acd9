// lvm_vg_expand: adds a PV to a VG.
#include <string>
#include <vector>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_lvm.h"
#include "vemo_lvm_tools.h"

// Runs vgextend with the VG first and the device second. Only the VG gains space; its LVs keep
// their size until something like lvm_lv_expand is run.
extern "C" int lvm_vg_expand(const char *szVGPath, const char *szDevPath)
try {
    if (!szVGPath || !szDevPath) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    const std::vector<std::string> argv{"/sbin/vgextend", szVGPath, szDevPath};
    if (vemo::lvm::Run(argv) != 0) {
        VEMO_LOG("Failed to do '%s'", vemo::CommandText(argv).c_str());
        return -1;
    }
    return 0;
}
VEMO_GUARD_END(-1)
