// lvm_path_parse: the VG number and LV name of "/dev/vgN" or "/dev/vgN/LV".
#include <stdio.h>
#include <string.h>

#include <string>

#include "private/vemo_log.h"
#include "vemo_lvm.h"
#include "vemo_lvm_tools.h"

// Splits the path at the slash after the VG, checks both halves, and only then writes pInfo, so a
// rejected path leaves the record untouched.
extern "C" int lvm_path_parse(const char *szPath, LVM_PATH_INFO *pInfo)
{
    if (!szPath || !pInfo) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    // The search starts behind "/dev/vg" to pass over the slashes of the prefix: "/dev/vg2/lv"
    // splits into "/dev/vg2" and "lv".
    const char *slash = strncmp(szPath, "/dev/vg", 7) == 0 ? strchr(szPath + 7, '/') : nullptr;
    const std::string vgPath = slash ? std::string(szPath, static_cast<size_t>(slash - szPath)) : szPath;
    const int num = vemo::lvm::VgNumber(vgPath.c_str());
    const std::string lv = slash ? slash + 1 : "";
    // "/dev/vg2/" is refused for its empty LV name, while "/dev/vg2" is accepted and leaves
    // szLVName empty.
    if (num < 0 || (slash && (lv.empty() || lv.size() >= sizeof pInfo->szLVName))) {
        VEMO_LOG("Unsupported vg path: %s", szPath);
        return -1;
    }
    memset(pInfo, 0, sizeof *pInfo);
    pInfo->vgNum = num;
    snprintf(pInfo->szVGPath, sizeof pInfo->szVGPath, "/dev/vg%d", num);
    snprintf(pInfo->szVGName, sizeof pInfo->szVGName, "vg%d", num);
    memcpy(pInfo->szLVName, lv.c_str(), lv.size() + 1);
    return 0;
}
