// lvm_lv_uuid_get: the UUID of an LV.
#include <string.h>

#include <string>
#include <vector>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_lvm.h"
#include "vemo_lvm_tools.h"

// Runs lvs for the single column lv_uuid and copies the first word of the first row into the
// caller's buffer. A UUID that does not fit is an error and is never cut short.
extern "C" int lvm_lv_uuid_get(const char *szLVPath, char *szUUID, int cbUUID)
try {
    if (!VEMO_ARG_OK(NULL != szLVPath && NULL != szUUID && 0 < cbUUID, cbUUID)) return -1;
    const std::vector<std::string> argv{"lvs", "--noheading", "-o", "lv_uuid", szLVPath};
    std::vector<std::string> lines;
    if (vemo::lvm::RunLines(argv, lines) < 0) {
        VEMO_LOG("Failed to do '%s', errno=%m", vemo::CommandText(argv).c_str());
        return -1;
    }
    if (lines.empty()) return 0;
    const auto f = vemo::lvm::Fields(lines[0], " \t\r");
    const std::string uuid = f.empty() ? "" : f[0];
    // An LVM UUID has 32 characters and 6 hyphens, 38 in all, so cbUUID must be at least 39.
    if (uuid.size() >= static_cast<size_t>(cbUUID)) {
        VEMO_LOG("buffer too small for the UUID of %s", szLVPath);
        return -1;
    }
    memcpy(szUUID, uuid.c_str(), uuid.size() + 1);
    return 0;
}
VEMO_GUARD_END(-1)
