// lvm_pv_create: makes a device a PV.
#include <string>
#include <vector>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_lvm.h"
#include "vemo_lvm_tools.h"

// Writes a new PV label with a 512K metadata area. The doubled -f and -y make pvcreate go ahead
// unasked even if the device belongs to a VG, so the caller must choose the device with care.
extern "C" int lvm_pv_create(const char *szDevPath)
try {
    if (!szDevPath) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    const std::vector<std::string> argv{"/sbin/pvcreate", "-ff", "-y", "--metadatasize", "512K", szDevPath};
    if (vemo::lvm::Run(argv) != 0) {
        VEMO_LOG("Failed to '%s'", vemo::CommandText(argv).c_str());
        return -1;
    }
    return 0;
}
VEMO_GUARD_END(-1)
