// lvm_vg_sb_enum: the VGs of the system with their PVs and LVs.
#include <stdlib.h>

#include <string>
#include <vector>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_lvm.h"
#include "vemo_lvm_tools.h"
#include "vlibc_error.h"

namespace {

// Fills the record from one vgs line; false (logged) for a line to skip.
bool ParseLine(const std::string &line, LVM_VG_SB *vg)
{
    // Bars and blanks both separate, so an indented row "vg1|UUID|size|free|extent" yields five
    // fields with no padding to trim.
    const auto f = vemo::lvm::Fields(line, " \t|");
    if (f.size() < 5 || !vemo::lvm::Copy(vg->szName, f[0]) || !vemo::lvm::Copy(vg->szPath, "/dev/" + f[0]) ||
        !vemo::lvm::Copy(vg->szUUID, f[1])) {
        VEMO_LOG("Failed to get lv_name lv_uuid from '%s'", line.c_str());
        return false;
    }
    // The query asks for bytes but keeps the unit suffix, so a 4 MiB extent reaches SizeOf as
    // "4194304B".
    vg->ullSize = vemo::lvm::SizeOf(f[2]);
    vg->ullFree = vemo::lvm::SizeOf(f[3]);
    vg->ullExtentSize = vemo::lvm::SizeOf(f[4]);
    return true;
}

}  // namespace

// Makes one record per vgs row: ParseLine fills the names and sizes, then two further vgs runs add
// the PVs and LVs. It returns the number of VGs and sets *ppList only at the end; the caller frees
// the list with lvm_vg_sb_list_free.
extern "C" int lvm_vg_sb_enum(LVM_VG_SB_LIST **ppList)
try {
    if (!ppList) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    // Without LVM support the answer is 0 VGs and *ppList stays as the caller set it.
    if (!lvm_is_supported()) return 0;
    const std::vector<std::string> argv{
        "/sbin/vgs",   "--noheading", "-o",     "vg_name,vg_uuid,vg_size,vg_free,vg_extent_size",
        "--separator", "|",           "--unit", "b"};
    std::vector<std::string> lines;
    if (vemo::lvm::RunLines(argv, lines) < 0) {
        VEMO_LOG("Failed to do '%s'", vemo::CommandText(argv).c_str());
        return -1;
    }
    LVM_VG_SB_LIST *list = nullptr;
    int count = 0;
    for (const std::string &line : lines) {
        if (vemo::lvm::Fields(line, " \t").empty()) continue;
        LVM_VG_SB *vg = lvm_vg_sb_alloc();
        if (!vg) {
            VEMO_LOG("Failed to calloc for '%s', errno=%m", line.c_str());
            lvm_vg_sb_list_free(list);
            return -1;
        }
        // A malformed row costs only its own VG, while a failed PV or LV query below drops the
        // whole list.
        if (!ParseLine(line, vg)) {
            lvm_vg_sb_free(vg);
            continue;
        }
        // A VG has at least one PV, so an empty list is treated as a failed query. An empty LV
        // list is accepted, since a new VG has none.
        if (lvm_vg_sb_enum_pv(vg->szPath, &vg->pPVList) != 0 || vg->pPVList->nItem == 0) {
            VEMO_LOG("Failed to get pv by doing '/sbin/vgs --noheading -o pv_name %s'", vg->szPath);
            lvm_vg_sb_free(vg);
            lvm_vg_sb_list_free(list);
            return -1;
        }
        if (lvm_vg_sb_enum_lv(vg->szPath, &vg->pLVList) != 0) {
            lvm_vg_sb_free(vg);
            lvm_vg_sb_list_free(list);
            return -1;
        }
        auto *node = static_cast<LVM_VG_SB_LIST *>(calloc(1, sizeof(LVM_VG_SB_LIST)));
        if (!node) {
            VEMO_LOG_PRI(LOG_DEBUG, "Failed to calloc, errno=%m");
            VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
            // The record is not linked into the list yet, so freeing the list alone would leak it.
            lvm_vg_sb_free(vg);
            lvm_vg_sb_list_free(list);
            return -1;
        }
        node->pVG = vg;
        // Each node goes in at the head: rows vg1, vg2 give the list vg2, vg1.
        node->next = list;
        list = node;
        ++count;
    }
    *ppList = list;
    return count;
}
VEMO_GUARD_END(-1)
