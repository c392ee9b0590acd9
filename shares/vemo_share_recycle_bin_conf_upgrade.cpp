// VEMOShareRecycleBinConfUpgrade: turns the old global recycle-bin switch
// into the switches of every share.
#include <cstddef>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_share.h"
#include "vlibc_file.h"
#include "vlibc_info.h"
#include "vlibc_szlist.h"

namespace {

constexpr const char *kOldKey = "cifs_recycle_bin_enabled";

}  // namespace

extern "C" int VEMOShareRecycleBinConfUpgrade(void)
try {
    if (VLIBCFileCheckKeyValue(VLIBC_INFO_CONF, kOldKey, "yes", 0) == 1) {
        SzList *pList = VLIBCSzListAlloc(1024);
        if (!pList) return -1;
        int ret = VEMOShareEnum(&pList, VEMO_SHARE_ENUM_ALL) < 0 ? -1 : 0;
        if (ret == 0 && VEMOShareRecycleStatusSet("home", 1) != 0) ret = -1;
        for (int i = 0; ret == 0 && i < pList->nItem; ++i)
            if (VEMOShareRecycleStatusSet(VLIBCSzListGet(pList, i), 1) != 0) ret = -1;
        VLIBCSzListFree(pList);
        if (ret != 0) return -1;  // the key stays for the next try
    }
    VLIBCFileRemoveKey(VLIBC_INFO_CONF, kOldKey);
    return 0;
}
VEMO_GUARD_END(-1)
