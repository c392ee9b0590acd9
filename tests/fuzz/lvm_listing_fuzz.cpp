// The listings of the LVM tools: the input is what vgs and pvs print
// (scripts in the sandbox's /sbin print it), read as VG, LV and PV lines.
#include <sys/stat.h>

#include <string>

#include "fuzz_kit.h"
#include "vemo_lvm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool installed = [] {
        vemo::fuzz::WriteInput("/etc.defaults/vemoinfo.conf", "supportraid=\"yes\"\n");
        vemo::fuzz::WriteInput("/sbin/vgs", "#!/bin/sh\nexec cat /tmp/fuzz.lvm\n");
        vemo::fuzz::WriteInput("/sbin/pvs", "#!/bin/sh\nexec cat /tmp/fuzz.lvm\n");
        return chmod("/sbin/vgs", 0755) == 0 && chmod("/sbin/pvs", 0755) == 0;
    }();
    if (!installed) return 0;
    const std::string input(reinterpret_cast<const char *>(data), size);
    vemo::fuzz::WriteInput("/tmp/fuzz.lvm", input);
    LVM_VG_SB_LIST *vgs = nullptr;
    if (lvm_vg_sb_enum(&vgs) > 0) lvm_vg_sb_list_free(vgs);
    LVM_PV_SB_LIST *pvs = nullptr;
    if (lvm_pv_sb_enum(&pvs) > 0) lvm_pv_sb_list_free(pvs);
    char path[128];
    lvm_get_lvpath("/dev/md2", path, sizeof path);
    LVM_PV_SB pv;
    lvm_pv_parse_line(input.c_str(), &pv);
    LVM_PATH_INFO info;
    lvm_path_parse(input.c_str(), &info);
    return 0;
}
