// lvm_pv_parse_line: one line of pvs output into a PV record.
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "private/vemo_number.h"
#include "vemo_lvm.h"
#include "vemo_lvm_tools.h"

// Cuts one row at its bars and fills the record by position: PV name, VG name, VG UUID, PV count,
// the column order lvm_pv_sb_enum asks for. Missing trailing columns leave their fields zero.
extern "C" int lvm_pv_parse_line(const char *szLine, LVM_PV_SB *pPV)
try {
    if (!szLine || !pPV) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    std::string line = szLine;
    const size_t nl = line.find('\n');
    if (nl != std::string::npos) line.resize(nl);
    // Drops the two blanks pvs puts before a row; the min keeps a shorter line from going wrong.
    line.erase(0, std::min<size_t>(2, line.size()));
    std::vector<std::string> f;
    size_t pos = 0;
    // Empty fields are kept so that columns do not shift: "/dev/sda3|||0" gives the name, two
    // empty strings and "0".
    for (;;) {
        const size_t bar = line.find('|', pos);
        f.push_back(line.substr(pos, bar == std::string::npos ? std::string::npos : bar - pos));
        if (bar == std::string::npos) break;
        pos = bar + 1;
    }
    memset(pPV, 0, sizeof *pPV);
    if (!vemo::lvm::Copy(pPV->szPVName, f[0])) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    // A VG whose name does not start with "vg" leaves szVGPath empty, and the row still counts as
    // parsed.
    if (f.size() > 1 && f[1].rfind("vg", 0) == 0 && !vemo::lvm::Copy(pPV->szVGPath, "/dev/" + f[1])) return -1;
    if (f.size() > 2 && !vemo::lvm::Copy(pPV->szVGUUID, f[2])) return -1;
    if (f.size() > 3) pPV->pvCount = vemo::LeadingSignedInt(f[3].c_str());
    return 0;
}
VEMO_GUARD_END(-1)
