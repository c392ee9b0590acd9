// VEMOEASWriteToFd: copies every attribute of one stream into another.
#include <stdlib.h>

#include <vector>

#include "private/vemo_guarded.h"
#include "private/vemo_io.h"
#include "vemo_eas.h"
#include "vemo_eas_values.h"

extern "C" int VEMOEASWriteToFd(int srcFd, int dstFd)
try {
    if (srcFd < 0 || dstFd < 0) return -1;
    EAS_HANDLE *src = VEMOEASOpen(srcFd, EAS_LOCK_READ);
    if (!src) return -1;
    EAS_HANDLE *dst = VEMOEASOpen(dstFd, EAS_LOCK_WRITE);
    if (!dst) {
        VEMOEASClose(src);
        return -1;
    }
    // Flags 0: an attribute the destination has already is not
    // overwritten, and counts as failed.
    const int failed = vemo::eas::ForEachValue(srcFd, src, [&](const EAS_ENTRY &e, const unsigned char *data) {
        if (VEMOEASWrite(dst, e.szName, data, e.length, 0, 0) >= 0) return true;
        VEMO_SET_ERR(VLIBERR_WRITE);
        return false;
    });
    VEMOEASClose(dst);
    VEMOEASClose(src);
    return failed ? -1 - failed : 0;
}
VEMO_GUARD_END(-1)
