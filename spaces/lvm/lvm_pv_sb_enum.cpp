// lvm_pv_sb_enum: the PVs of the system as pvs lists them.
#include <stdlib.h>

#include <string>
#include <vector>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_lvm.h"
#include "vemo_lvm_tools.h"

// Turns each pvs row that is not blank into a record through lvm_pv_parse_line and returns how
// many were kept. Records are pushed at the head, so the list runs in the reverse order of the pvs
// output. *ppList is set only on success, and the caller then frees it with lvm_pv_sb_list_free.
extern "C" int lvm_pv_sb_enum(LVM_PV_SB_LIST **ppList)
try {
    if (!ppList) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    const std::vector<std::string> argv{
        "/sbin/pvs", "--noheading", "-o", "pv_name,vg_name,vg_uuid,pv_count", "--separator", "|"};
    std::vector<std::string> lines;
    if (vemo::lvm::RunLines(argv, lines) < 0) {
        VEMO_LOG("Failed to do '%s'", vemo::CommandText(argv).c_str());
        return -1;
    }
    LVM_PV_SB_LIST *list = nullptr;
    int count = 0;
    for (const std::string &line : lines) {
        if (vemo::lvm::Fields(line, " \t").empty()) continue;
        auto *pv = static_cast<LVM_PV_SB *>(calloc(1, sizeof(LVM_PV_SB)));
        if (!pv) {
            VEMO_LOG("Failed to calloc, errno=%m");
            lvm_pv_sb_list_free(list);
            return -1;
        }
        // A row that cannot be parsed is left out of list and count; it does not fail the call.
        if (lvm_pv_parse_line(line.c_str(), pv) != 0) {
            free(pv);
            continue;
        }
        // The list owns the record only once the push succeeds, so here it is freed on its own.
        if (lvm_pv_sb_list_push(&list, pv) != 0) {
            free(pv);
            lvm_pv_sb_list_free(list);
            return -1;
        }
        ++count;
    }
    *ppList = list;
    return count;
}
VEMO_GUARD_END(-1)
