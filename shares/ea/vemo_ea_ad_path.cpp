// VEMOEAAdPath: the "._" companion of a file.
#include <stdio.h>

#include "private/vemo_guarded.h"
#include "vemo_ea.h"
#include "vemo_ea_store.h"

extern "C" int VEMOEAAdPath(const char *szPath, char *szBuf, int cbBuf)
try {
    if (!szBuf || !szPath || cbBuf <= 0) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    std::string copy = vemo::ea::DropSlash(szPath);
    std::string base = vemo::ea::BasePart(copy);
    // The "._" prefix adds two bytes, so a base of 253 gives a name of 255, the usual Linux limit.
    // EAUpgradeEAStream's Convert looks for this error code and then returns 0 instead of failing.
    if (base.size() > 253) {
        VEMO_SET_ERR(VLIBERR_NAME_TOO_LONG);
        return -1;
    }
    snprintf(szBuf, static_cast<size_t>(cbBuf), "%s._%s", vemo::ea::DirPart(copy).c_str(), base.c_str());
    return 0;
}
VEMO_GUARD_END(-1)
