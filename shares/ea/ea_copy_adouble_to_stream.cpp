// EACopyAdoubleToStream: copies the attributes of a file's "._" file into
// the attribute stream of another (FAT and NTFS sources).
#include <errno.h>
#include <fcntl.h>

#include "private/vemo_fd.h"
#include "private/vemo_file.h"
#include "private/vemo_guarded.h"
#include "vemo_ea.h"
#include "vemo_ea_store.h"
#include "vemo_eas.h"
#include "vlibc_error.h"

// Finds the source's "._" file, counts its attributes and, when there are some, opens or creates
// the destination's attribute stream and writes them there. Having nothing to copy is a success
// with 0; otherwise failures give -1 or -2.
extern "C" int EACopyAdoubleToStream(const char *szSrc, const char *szDst)
try {
    if (!VEMO_ARG_OK(NULL != szSrc && NULL != szDst, 0)) return -1;
    char ad[vemo::ea::kPathMax];
    if (VEMOEAAdPath(szSrc, ad, sizeof ad) != 0) {
        if (errno == ENOENT) return 0;
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -2;
    }
    vemo::UniqueFd in = vemo::OpenRegularNoFollow(ad, O_RDONLY);
    if (!in.valid()) return 0;
    int count = VEMOEASGetCount(in.get());
    // The count is checked before the destination is opened with O_CREAT, so a source without
    // attributes leaves no empty stream behind.
    if (count == 0) return 0;
    if (count < 0) return -1;
    vemo::UniqueFd out(EAOpenByKind(VEMO_EA_KIND_STREAM, szDst, VEMO_EA_STREAM_NAME, O_RDWR | O_CREAT));
    if (!out.valid()) {
        if (errno == ENOENT) return -1;
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -2;
    }
    return VEMOEASWriteToFd(in.get(), out.get()) == 0 ? 0 : -2;
}
VEMO_GUARD_END(-2)
