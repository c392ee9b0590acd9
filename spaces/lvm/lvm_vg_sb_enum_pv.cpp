// lvm_vg_sb_enum_pv: the PVs of a VG as vgs lists them.
#include <string>
#include <vector>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_lvm.h"
#include "vemo_lvm_tools.h"

// Asks vgs for the PV names of one VG and pushes each onto *ppList. A failed push returns -1 and
// leaves the names pushed before it in the list.
extern "C" int lvm_vg_sb_enum_pv(const char *szVGPath, SzList **ppList)
try {
    if (!szVGPath || !ppList) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    const std::vector<std::string> argv{"/sbin/vgs", "--noheading", "-o", "pv_name", szVGPath};
    std::vector<std::string> lines;
    if (vemo::lvm::RunLines(argv, lines) < 0) {
        VEMO_LOG("Failed to do '%s'", vemo::CommandText(argv).c_str());
        return -1;
    }
    // A list is made only if the caller brought none; lvm_vg_sb_enum passes the empty one from
    // lvm_vg_sb_alloc.
    if (!*ppList && !(*ppList = VLIBCSzListAlloc(0))) return -1;
    for (std::string line : lines) {
        // Cuts the two-blank indent; erase stops at the end of a shorter line.
        line.erase(0, 2);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.pop_back();
        if (line.empty()) continue;
        if (VLIBCSzListPush(ppList, line.c_str()) < 0) return -1;
    }
    return 0;
}
VEMO_GUARD_END(-1)
