// lvm_vg_activate: activates one VG, or all.
#include <string>
#include <vector>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_lvm.h"
#include "vemo_lvm_tools.h"

// Runs vgchange -ay. A null szVGPath is valid here, unlike in the other VG calls: with no name
// given, vgchange acts on all VGs.
extern "C" int lvm_vg_activate(const char *szVGPath)
try {
    std::vector<std::string> argv{"/sbin/vgchange", "-ay"};
    if (szVGPath) argv.push_back(szVGPath);
    if (vemo::lvm::Run(argv) != 0) {
        VEMO_LOG("Failed to do '%s'", vemo::CommandText(argv).c_str());
        return -1;
    }
    return 0;
}
VEMO_GUARD_END(-1)
