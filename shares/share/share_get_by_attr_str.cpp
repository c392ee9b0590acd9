// VEMOShareGetByAttrStr: the share that holds a path.
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_share.h"
#include "vemo_share_read.h"

// Runs VEMOShareDBGetByAttrStr on the handle that WithShareDbRead supplies. Both pointers are
// checked first, while attrType is passed on as given and left to the lookup to judge.
extern "C" int VEMOShareGetByAttrStr(const char *szShareAttr, int attrType, VEMOSHARE **ppShare)
try {
    if (!VEMO_ARG_OK(((void *)0) != szShareAttr, 0)) return -1;
    if (!VEMO_ARG_OK(NULL != ppShare, 0)) return -1;
    return vemo::WithShareDbRead(
        [&](VEMO_SHARE_DB *pShareDb) { return VEMOShareDBGetByAttrStr(pShareDb, szShareAttr, attrType, ppShare); },
        VEMO_HERE);
}
VEMO_GUARD_END(-1)
