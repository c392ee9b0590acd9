// lvm_pvscan: lets LVM scan the devices for PVs again.
#include <string>
#include <vector>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_lvm.h"
#include "vemo_lvm_tools.h"

// Runs "lvm pvscan" and turns a nonzero result into -1. lvm_pv_remove_all calls it before each
// listing, so that the listing follows a fresh scan.
extern "C" int lvm_pvscan(void)
try {
    const std::vector<std::string> argv{"/sbin/lvm", "pvscan"};
    const int rc = vemo::lvm::Run(argv);
    if (rc != 0) {
        VEMO_LOG("Failed to '%s', errno=[%d]", vemo::CommandText(argv).c_str(), rc);
        return -1;
    }
    return 0;
}
VEMO_GUARD_END(-1)
