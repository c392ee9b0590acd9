// lvm_vg_sb_enum_lv: the LVs of a VG as vgs lists them.
#include <string>
#include <vector>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_lvm.h"
#include "vemo_lvm_tools.h"

// Appends one record per LV to the chain at *ppList, in the order of the rows. *ppList must be
// null or a valid chain on entry. On failure the records already appended stay there for the
// caller to free, which lvm_vg_sb_enum does through lvm_vg_sb_free.
extern "C" int lvm_vg_sb_enum_lv(const char *szVGPath, LVM_LV_INFO **ppList)
try {
    if (!szVGPath || !ppList) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    const std::vector<std::string> argv{
        "/sbin/vgs", "--noheading", szVGPath,     "-o",          "lv_name,lv_uuid,lv_size",
        "--units",   "b",           "--nosuffix", "--separator", "|"};
    std::vector<std::string> lines;
    if (vemo::lvm::RunLines(argv, lines) < 0) {
        VEMO_LOG("Failed to do '%s'", vemo::CommandText(argv).c_str());
        return -1;
    }
    for (const std::string &line : lines) {
        const auto f = vemo::lvm::Fields(line, " \t|");
        if (f.empty()) continue;  // a VG without LVs
        if (f.size() < 3) {
            VEMO_LOG("Failed to get lv_name lv_uuid from '%s'", line.c_str());
            return -1;
        }
        LVM_LV_INFO *lv = lvm_lv_info_alloc();
        if (!lv) {
            VEMO_LOG("Failed to alloc lv info for '%s'", line.c_str());
            return -1;
        }
        // The path is composed, not queried: "/dev/vg1" and "lv" give "/dev/vg1/lv".
        const std::string path = std::string(szVGPath) + "/" + f[0];
        if (!vemo::lvm::Copy(lv->szName, f[0]) || !vemo::lvm::Copy(lv->szPath, path) ||
            !vemo::lvm::Copy(lv->szUUID, f[1])) {
            VEMO_LOG("Failed to get lv_name lv_uuid from '%s'", line.c_str());
            // The record has not joined the chain yet, so the caller could not free it.
            lvm_lv_info_free(lv);
            return -1;
        }
        // --units b with --nosuffix makes this a bare byte count, such as "1073741824" for 1 GiB.
        lv->ullSize = vemo::lvm::SizeOf(f[2]);
        lvm_lv_info_push(ppList, lv);
    }
    return 0;
}
VEMO_GUARD_END(-1)
