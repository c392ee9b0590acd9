// VEMOEASWriteToFd: copies every attribute of one stream into another.
#include <stdlib.h>

#include <vector>

#include "private/vemo_guarded.h"
#include "private/vemo_io.h"
#include "vemo_eas.h"

// Returns 0 when every attribute was written. Otherwise the result is -1 less the number of
// failures: with 2 failed out of 5 it is -3. A plain -1 therefore means that the copy did not get
// as far as counting.
extern "C" int VEMOEASWriteToFd(int srcFd, int dstFd)
{
    return vemo::Guarded(-1, [&]() -> int {
        if (srcFd < 0 || dstFd < 0) return -1;
        EAS_HANDLE *src = VEMOEASOpen(srcFd, EAS_LOCK_READ);
        if (!src) return -1;
        EAS_HANDLE *dst = VEMOEASOpen(dstFd, EAS_LOCK_WRITE);
        if (!dst) {
            VEMOEASClose(src);
            return -1;
        }
        int failed = 0;
        std::vector<unsigned char> value(1024);
        for (int i = 0; i < src->nAttrs; ++i) {
            const EAS_ENTRY &e = src->entries[i];
            // The buffer only grows: lengths of 300, 5000 and 200 cause a single resize, to 5000.
            // If memory runs out, this one attribute is counted as failed and the loop goes on.
            if (value.size() < e.length) {
                try {
                    value.resize(e.length);
                } catch (const std::bad_alloc &) {
                    VEMO_SET_ERR(VLIBERR_BUFFER_TOO_SMALL);
                    ++failed;
                    continue;
                }
            }
            // An empty attribute has nothing to read but is still written, so its name is not
            // lost.
            if (e.length &&
                vemo::PreadFull(srcFd, value.data(), e.length, e.offset) != static_cast<ssize_t>(e.length)) {
                VEMO_SET_ERR(VLIBERR_READ);
                ++failed;
                continue;
            }
            // Flags 0: an attribute the destination has already is not
            // overwritten, and counts as failed.
            if (VEMOEASWrite(dst, e.szName, value.data(), e.length, 0, 0) < 0) {
                VEMO_SET_ERR(VLIBERR_WRITE);
                ++failed;
            }
        }
        VEMOEASClose(dst);
        VEMOEASClose(src);
        return failed ? -1 - failed : 0;
    });
}
