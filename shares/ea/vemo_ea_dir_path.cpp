// VEMOEADirPath: the store directory or the per-file directory of a file.
#include <errno.h>

#include "private/vemo_guarded.h"
#include "vemo_ea.h"
#include "vemo_ea_store.h"

extern "C" int VEMOEADirPath(int kind, const char *szPath, char *szBuf, int cbBuf)
try {
    if (!szBuf || !szPath || !*szPath) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        errno = ENOENT;
        return -1;
    }
    std::string copy = vemo::ea::DropSlash(szPath);
    long long cb = static_cast<long long>(copy.size());
    // CopyOut is given no buffer size, so the length must be settled here. The per-file form needs
    // one byte more for its extra slash: a path of 100 bytes takes a cbBuf of at least 107 for a
    // stream and 108 for the per-file directory.
    if (cb + 7 > static_cast<long long>(vemo::ea::kPathMax) - 1 || cb + 7 > cbBuf ||
        (kind == VEMO_EA_KIND_DIR && cb + 8 > cbBuf)) {
        VEMO_SET_ERR(VLIBERR_NAME_TOO_LONG);
        errno = ENAMETOOLONG;
        return -1;
    }
    std::string out = vemo::ea::DirPart(copy) + VEMO_EA_DIR_NAME;
    if (kind == VEMO_EA_KIND_DIR) out += "/" + vemo::ea::BasePart(copy);
    vemo::ea::CopyOut(out, szBuf);
    return 0;
}
VEMO_GUARD_END(-1)
