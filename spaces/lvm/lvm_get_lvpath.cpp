// lvm_get_lvpath: the path of the LV lying on a PV.
#include <string.h>

#include <string>
#include <vector>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_lvm.h"
#include "vemo_lvm_tools.h"

// Asks pvs for PV, VG, LV and origin as colon-separated rows and takes the first row whose PV
// equals szPVPath and whose VG and LV are both filled in. The result is built as "/dev/VG/LV" and
// copied with its NUL. It returns 0 on a hit, and -1 for no match as well as for a failed command,
// so callers cannot tell these apart.
extern "C" int lvm_get_lvpath(const char *szPVPath, char *szLVPath, int cbLVPath)
try {
    if (!szPVPath || !szLVPath || cbLVPath <= 0) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    const std::vector<std::string> argv{"/sbin/pvs",   "-o",          "pv_name,vg_name,lv_name,origin",
                                        "--noheading", "--separator", ":"};
    std::vector<std::string> lines;
    if (vemo::lvm::RunLines(argv, lines) < 0) {
        VEMO_LOG("Failed to do '%s'", vemo::CommandText(argv).c_str());
        return -1;
    }
    for (const std::string &line : lines) {
        const size_t c1 = line.find(':');
        if (c1 == std::string::npos) {
            VEMO_LOG("szBuf=%s", line.c_str());
            continue;
        }
        // pvs indents its rows, so the blanks are split off before the exact comparison; /dev/sda1
        // does not match a row for /dev/sda10.
        const auto pv = vemo::lvm::Fields(line.substr(0, c1), " \t");
        if (pv.size() != 1 || pv[0] != szPVPath) continue;
        const size_t c2 = line.find(':', c1 + 1);
        if (c2 == std::string::npos) {
            VEMO_LOG("pvg=%s", line.c_str() + c1 + 1);
            return -1;
        }
        // The origin column itself is not used, but the colon in front of it marks the end of the
        // LV name.
        const size_t c3 = line.find(':', c2 + 1);
        if (c3 == std::string::npos) {
            VEMO_LOG("plv=%s", line.c_str() + c2 + 1);
            return -1;
        }
        const std::string vg = line.substr(c1 + 1, c2 - c1 - 1), lv = line.substr(c2 + 1, c3 - c2 - 1);
        if (vg.empty() || lv.empty()) continue;
        const std::string path = "/dev/" + vg + "/" + lv;
        // The >= keeps room for the NUL: "/dev/vg1/lv" has 11 characters and needs a buffer of 12.
        if (path.size() >= static_cast<size_t>(cbLVPath)) {
            VEMO_LOG("buffer too small for %s", path.c_str());
            return -1;
        }
        memcpy(szLVPath, path.c_str(), path.size() + 1);
        return 0;
    }
    return -1;
}
VEMO_GUARD_END(-1)
