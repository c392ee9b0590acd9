// EACopyStreamToAdouble: copies the attributes of a file's attribute stream
// into the "._" file of another (FAT and NTFS destinations).
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "private/vemo_dir_fd.h"
#include "private/vemo_fd.h"
#include "private/vemo_file.h"
#include "private/vemo_guarded.h"
#include "vemo_copy.h"
#include "vemo_ea.h"
#include "vemo_ea_store.h"
#include "vemo_eas.h"
#include "vlibc_error.h"

// Opens the source's attribute stream, counts its attributes, and writes them into the
// destination's "._" file, which is created if it is missing. A missing stream or a count of 0
// ends with 0 before the destination is touched; otherwise failures give -1 or -2.
extern "C" int EACopyStreamToAdouble(const char *szSrc, const char *szDst)
try {
    if (!VEMO_ARG_OK(NULL != szSrc && NULL != szDst, 0)) return -1;
    vemo::UniqueFd in(EAOpenByKind(VEMO_EA_KIND_STREAM, szSrc, VEMO_EA_STREAM_NAME, O_RDONLY));
    if (!in.valid()) {
        if (errno == ENOENT) return 0;
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -2;
    }
    int count = VEMOEASGetCount(in.get());
    if (count == 0) return 0;
    if (count < 0) return -1;
    char ad[vemo::ea::kPathMax];
    if (VEMOEAAdPath(szDst, ad, sizeof ad) != 0) {
        if (errno == ENOENT) return -1;
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -2;
    }
    // The same FAT-safe name the companion's FinderInfo and fork got.
    char mapped[vemo::ea::kPathMax];
    if (VEMOCopyReplaceFatReservedChar(ad, mapped, sizeof mapped) != 0) return -2;
    // A "._" file that exists is opened without O_TRUNC, because it may already hold the
    // FinderInfo and fork of the companion step that VEMOEACopy runs first.
    vemo::UniqueFd out = vemo::OpenRegularNoFollow(mapped, O_RDWR);
    if (!out.valid() && errno == ENOENT) {
        // O_EXCL makes this succeed only for a new file. The umask can cut the mode given here,
        // 0777 to 0755 under 022 for example, so fchmod sets it again.
        out = vemo::EntryOpen(mapped, O_RDWR | O_CREAT | O_EXCL, 0777);
        if (out.valid()) fchmod(out.get(), 0777);
    }
    if (!out.valid()) {
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -2;
    }
    return VEMOEASWriteToFd(in.get(), out.get()) == 0 ? 0 : -2;
}
VEMO_GUARD_END(-2)
