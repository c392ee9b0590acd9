// VEMOEAPathGet: a stream path in the @eaDir form or the AppleDouble form.
#include <errno.h>

#include "private/vemo_guarded.h"
#include "vemo_ea.h"
#include "vemo_ea_store.h"

extern "C" int VEMOEAPathGet(int kind, const char *szPath, const char *szStream, char *szBuf, int cbBuf, int form)
try {
    if (!szStream || !szPath || form < 0 || form > VEMO_EA_FORM_APPLEDOUBLE) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    if (form == VEMO_EA_FORM_EADIR) return EAPath(kind, szPath, szStream, szBuf, cbBuf);
    // Only the AppleDouble form checks these here; EAPath gets them as they came. cbBuf must be
    // positive before the cast below, which would turn -1 into a huge size.
    if (kind == 0 || cbBuf <= 0 || !szBuf) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    std::string out = "._" + vemo::ea::DropSlash(szPath);
    // The +1 is the closing NUL: with cbBuf 8, a result of 7 characters fits and one of 8 fails.
    if (out.size() + 1 > vemo::ea::kPathMax || out.size() + 1 > static_cast<size_t>(cbBuf)) {
        VEMO_SET_ERR(VLIBERR_NAME_TOO_LONG);
        errno = ENAMETOOLONG;
        return -1;
    }
    vemo::ea::CopyOut(out, szBuf);
    return 0;
}
VEMO_GUARD_END(-1)
