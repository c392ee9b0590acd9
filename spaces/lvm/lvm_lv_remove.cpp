// lvm_lv_remove: removes an LV of a VG.
#include <string>
#include <vector>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_lvm.h"
#include "vemo_lvm_tools.h"

// Joins the two names into one target, "/dev/vg1" and "lv" giving "/dev/vg1/lv", and hands it to
// lvremove; -f is needed because nobody is there to answer its confirmation question.
extern "C" int lvm_lv_remove(const char *szVGPath, const char *szLVName)
try {
    if (!szVGPath || !szLVName) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    if (vemo::lvm::Run({"/sbin/lvremove", "-f", std::string(szVGPath) + "/" + szLVName}) != 0) {
        VEMO_LOG("Failed to lvremove %s/%s", szVGPath, szLVName);
        return -1;
    }
    return 0;
}
VEMO_GUARD_END(-1)
