// EACopyStreamToXattr: sets the attributes, FinderInfo and resource fork
// kept in a file's streams as native attributes of a file on HFS+.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "private/vemo_dir_fd.h"
#include "private/vemo_fd.h"
#include "private/vemo_file.h"
#include "private/vemo_guarded.h"
#include "private/vemo_io.h"
#include "vemo_ea.h"
#include "vemo_ea_store.h"
#include "vemo_eas.h"
#include "vemo_eas_format.h"
#include "vemo_eas_values.h"
#include "vlibc_error.h"

namespace {

// Sets every attribute of the attribute stream; the number that failed
// (an unreadable stream counts as one).
int CopyAttributes(const char *src, const char *dst, int blMove)
{
    vemo::UniqueFd fd(EAOpenByKind(VEMO_EA_KIND_STREAM, src, VEMO_EA_STREAM_NAME, O_RDONLY));
    if (!fd.valid()) {
        // A file without an attribute stream has nothing to set, which counts as no failure.
        if (errno == ENOENT) return 0;
        VEMO_SET_ERR(VLIBERR_OPEN);
        return 1;
    }
    EAS_HANDLE *h = VEMOEASOpen(fd.get(), EAS_LOCK_READ);
    if (!h) return 1;
    // Each value is set under its own name, and a false from the callback marks one that could not
    // be set. The result is used below as the number of failures.
    const int failed = vemo::eas::ForEachValue(fd.get(), h, [&](const EAS_ENTRY &e, const unsigned char *data) {
        if (VEMOEAXattrSet(dst, e.szName, data, e.length, 0) == 0) return true;
        VEMO_SET_ERR(VLIBERR_WRITE);
        return false;
    });
    VEMOEASClose(h);
    // The source stream goes only when every value was set; a single failure keeps the whole
    // stream, including the values that did reach the destination.
    if (blMove && failed == 0) {
        char path[vemo::ea::kPathMax];
        if (EAPath(VEMO_EA_KIND_STREAM, src, VEMO_EA_STREAM_NAME, path, sizeof path) == 0) vemo::EntryRemove(path);
    }
    return failed;
}

// Sets FinderInfo and fork of the resource stream: 1 done or no stream, 0
// not done.
bool CopyResource(const char *src, const char *dst, int blMove)
{
    using vemo::eas::Load16;
    using vemo::eas::Load32;
    char path[vemo::ea::kPathMax];
    if (EAPath(VEMO_EA_KIND_STREAM, src, VEMO_EA_RESOURCE_NAME, path, sizeof path) != 0) return false;
    vemo::UniqueFd fd = vemo::OpenRegularNoFollow(path, O_RDONLY);
    if (!fd.valid()) {
        if (errno == ENOENT) return true;
        VEMO_SET_ERR(VLIBERR_OPEN);
        return false;
    }
    // Two entries as this system writes them, or nine and more as older
    // layouts have them.
    unsigned char head[26 + 9 * 12];
    // The header takes 26 bytes, with the version at 4 and the entry count at 24. Entries of 12
    // bytes follow: id, offset and length, 4 bytes each. A short read is no error yet, since a
    // file with two entries needs only 26 + 24 = 50 of the 134 bytes asked for.
    ssize_t got = vemo::PreadFull(fd.get(), head, sizeof head, 0);
    uint16_t count = got >= 26 ? Load16(head + 24) : 0;
    if (got < 26 || Load32(head + 4) != EAS_VERSION || (count != 2 && count < 9) ||
        got < static_cast<ssize_t>(26 + 12 * (count < 9 ? count : 9))) {
        VEMO_SET_ERR(VLIBERR_READ);
        return false;
    }
    uint32_t forkAt = 0, forkLen = 0, finderAt = 0;
    // At most nine entries were read into head, so a larger count is cut to nine here too.
    for (int i = 0; i < (count < 9 ? count : 9); ++i) {
        const unsigned char *d = head + 26 + 12 * i;
        if (Load32(d) == EAS_ENTRY_ID_RESOURCE) {
            forkAt = Load32(d + 4);
            forkLen = Load32(d + 8);
        } else if (Load32(d) == EAS_ENTRY_ID_FINDERINFO) {
            finderAt = Load32(d + 4);
        }
    }
    // Offset 0 is where the header lies, so it can stand for an entry that was not found. Both
    // entries must be there, even when the fork is empty.
    if (forkAt == 0 || finderAt == 0) {
        VEMO_SET_ERR(VLIBERR_STEP_FAILED);
        return false;
    }
    // An empty fork sets no attribute on the destination.
    if (forkLen > 0) {
        std::vector<char> fork;
        // The length comes from the file and can be anything 32 bits hold, so a failed allocation
        // is caught here and reported as this step's error.
        try {
            fork.resize(forkLen);
        } catch (const std::bad_alloc &) {
            VEMO_SET_ERR(VLIBERR_BUFFER_TOO_SMALL);
            return false;
        }
        if (vemo::PreadFull(fd.get(), fork.data(), forkLen, forkAt) != static_cast<ssize_t>(forkLen)) {
            VEMO_SET_ERR(VLIBERR_READ);
            return false;
        }
        if (VEMOEAXattrSet(dst, VEMO_EA_RESOURCEFORK_NAME, fork.data(), forkLen, 0) != 0) {
            VEMO_SET_ERR(VLIBERR_WRITE);
            return false;
        }
    }
    // The length in the FinderInfo entry is not used: exactly EAS_FINDERINFO_SIZE bytes must be
    // readable at its offset.
    unsigned char finder[EAS_FINDERINFO_SIZE];
    if (vemo::PreadFull(fd.get(), finder, sizeof finder, finderAt) != static_cast<ssize_t>(sizeof finder)) {
        VEMO_SET_ERR(VLIBERR_READ);
        return false;
    }
    if (VEMOEAXattrSet(dst, VEMO_EA_FINDERINFO_NAME, finder, sizeof finder, 0) != 0) {
        VEMO_SET_ERR(VLIBERR_WRITE);
        return false;
    }
    // Removal comes last, so any failure above keeps the source stream, even if the fork was
    // already set on the destination.
    if (blMove) vemo::EntryRemove(path);
    return true;
}

}  // namespace

// Runs both halves whatever the first one gives, so a refused attribute does not hold back the
// FinderInfo and fork. On a move each half removes its own stream, and one can be gone while the
// other stays.
extern "C" int EACopyStreamToXattr(const char *szSrc, const char *szDst, int blMove)
try {
    if (!VEMO_ARG_OK(NULL != szSrc && NULL != szDst, 0)) return -1;
    int failed = CopyAttributes(szSrc, szDst, blMove);
    bool resourceDone = CopyResource(szSrc, szDst, blMove);
    // Failed attributes decide the result first: 1 gives -2 and 3 give -4, whatever became of the
    // resource stream. A failure of the resource stream alone gives -1.
    if (failed) return -1 - failed;
    return resourceDone ? 0 : -1;
}
VEMO_GUARD_END(-1)
