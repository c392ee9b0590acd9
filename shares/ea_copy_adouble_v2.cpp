// EACopyAdoubleV2: writes a two-entry AppleDouble file (FinderInfo and
// resource fork) from an AppleDouble source, or copies it as it is.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "private/vemo_fd.h"
#include "private/vemo_guarded.h"
#include "private/vemo_run.h"
#include "vemo_copy.h"
#include "vemo_ea.h"
#include "vemo_eas_format.h"

namespace {

constexpr uint32_t kVersion1 = 0x00010000u;
constexpr uint32_t kVersion2 = 0x00020000u;
constexpr size_t kHeader = 26;
// Output layout: the 26-byte header and two 12-byte descriptors end at 26 + 2 * 12 = 50, where the
// FinderInfo starts. The fork starts at 82, 32 bytes further on.
constexpr uint32_t kFinderInfoAt = 50;
constexpr uint32_t kForkAt = 82;
constexpr size_t kChunk = 16384;
const char kBlankFork[] = "This resource fork intentionally left blank   ";

// Callers pass a saved copy of errno, because the log call in between may change it.
int WriteErrorCode(int err) { return err == ENOSPC ? -9 : err == EIO ? -13 : -5; }

// A short read counts as a failure. pread leaves the file offset alone, so reads of descriptors
// and bodies can come in any order.
bool ReadAt(int fd, void *buf, size_t len, off_t at)
{
    ssize_t n = pread(fd, buf, len, at);
    return n == static_cast<ssize_t>(len);
}

// Copies `len` bytes from `from` in the source to `to` in the destination.
// 0, or a negative code.
int CopyRegion(int in, int out, off_t from, off_t to, uint32_t len, const char *src, const char *dst)
{
    std::vector<char> buf(kChunk);
    while (len > 0) {
        // A len of 40000 is read as 16384, 16384 and 7232 bytes when no read comes back short; a
        // short read just makes further rounds.
        size_t want = len < kChunk ? len : kChunk;
        ssize_t got = pread(in, buf.data(), want, from);
        if (got < 0) {
            VEMO_LOG("(%s) failed to read %s, cRead=%d, cToRead=%d, reason=%s.\n", "EACopyAdoubleV2", src, -1,
                     static_cast<int>(want), strerror(errno));
            return errno == EIO ? -13 : -5;
        }
        // A source that ends before len bytes is not an error: copying stops there and the result
        // is 0.
        if (got == 0) break;
        if (pwrite(out, buf.data(), static_cast<size_t>(got), to) != got) {
            int err = errno;
            VEMO_LOG("(%s) failed to write %s, reason=%s.\n", "EACopyAdoubleV2", dst, strerror(err));
            return WriteErrorCode(err);
        }
        from += got;
        to += got;
        len -= static_cast<uint32_t>(got);
    }
    return 0;
}

// Works in two passes over the source: the loop writes the new descriptors and notes where each
// source body lies, then CopyRegion moves the bodies to their fixed places. The result is 0 or a
// negative code.
int Convert(const char *src, const char *dst)
{
    using vemo::eas::Load16;
    using vemo::eas::Load32;
    using vemo::eas::Store16;
    using vemo::eas::Store32;
    vemo::UniqueFd in(open(src, O_RDONLY | O_CLOEXEC));
    if (!in.valid()) {
        // A missing source, like an empty one below, counts as success, and the destination is
        // then neither created nor changed.
        if (errno == ENOENT) return 0;
        VEMO_LOG("failed to open %s, reason=%s.\n", src, strerror(errno));
        return -2;
    }
    struct stat st;
    if (fstat(in.get(), &st) != 0 || st.st_size == 0) return 0;
    unsigned char header[kHeader];
    if (!ReadAt(in.get(), header, kHeader, 0)) {
        VEMO_LOG("failed to read %s, reason=%s.\n", src, strerror(errno));
        return -5;
    }
    // The header holds the version at bytes 4 to 7 and the entry count in its last two bytes, 24
    // and 25. The version is settled before the destination is opened, so an unsupported source
    // leaves it untouched.
    uint32_t version = Load32(header + 4);
    if (version == kVersion1) {
        VEMO_LOG("Apple double v1 doens't support now");
        return -1;
    }
    if (version != kVersion2) return -1;
    uint16_t count = Load16(header + 24);

    vemo::UniqueFd out(open(dst, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0777));
    if (!out.valid()) {
        VEMO_LOG("(%s) failed to open %s, reason=%s.\n", "EACopyAdoubleV2", dst, strerror(errno));
        return -2;
    }
    // From here on every failure must return through this: it closes the destination and unlinks
    // it, even if the file stood there before this call, so that a half-written one is not left
    // behind.
    auto fail = [&](int code) {
        out.reset();
        unlink(dst);
        return code;
    };
    Store32(header + 4, kVersion2);
    // The count becomes 2 even when the source lists 13 entries; the header bytes other than
    // version and count are carried over as read.
    Store16(header + 24, 2);
    if (pwrite(out.get(), header, kHeader, 0) != static_cast<ssize_t>(kHeader)) {
        int err = errno;
        VEMO_LOG("(%s) failed to write to %s, reason=%s.\n", "EACopyAdoubleV2", dst, strerror(err));
        return fail(WriteErrorCode(err));
    }
    // These defaults serve a source that lacks an entry; without a fork entry forkLen stays 0 and
    // the second CopyRegion copies nothing.
    uint32_t finderAt = kFinderInfoAt, forkAt = kForkAt, forkLen = 0;
    off_t descAt = kHeader;
    for (uint16_t i = 0; i < count; ++i) {
        unsigned char d[12];
        if (!ReadAt(in.get(), d, sizeof d, static_cast<off_t>(kHeader + 12u * i))) {
            VEMO_LOG("(%s) failed to read, reason=%s.\n", "EAGetEntriesBuf", strerror(errno));
            return fail(-5);
        }
        uint32_t id = Load32(d);
        if (id != EAS_ENTRY_ID_FINDERINFO && id != EAS_ENTRY_ID_RESOURCE) continue;
        // Checked only when a wanted entry turns up: a FinderInfo or fork descriptor is accepted
        // only from a source with 2 or 13 entries.
        if (count != 2 && count != 13) return fail(-5);
        uint32_t offset = Load32(d + 4), length = Load32(d + 8);
        unsigned char w[12];
        Store32(w, id);
        if (id == EAS_ENTRY_ID_FINDERINFO) {
            finderAt = offset;
            Store32(w + 4, kFinderInfoAt);
            // The size written is fixed; the length given in the source's descriptor is not used
            // for this entry.
            Store32(w + 8, EAS_FINDERINFO_SIZE);
        } else {
            forkAt = offset;
            forkLen = length;
            char blank[sizeof kBlankFork - 1];
            // A fork holding the placeholder text 16 bytes in is treated as empty: its descriptor
            // gets length 0 and no body is copied. The text is 46 characters without its NUL, and
            // 16 + 46 = 62, so a longer fork surely contains the whole of it.
            if (length > 62 && ReadAt(in.get(), blank, sizeof blank, static_cast<off_t>(offset) + 16) &&
                memcmp(blank, kBlankFork, sizeof blank) == 0)
                forkLen = 0;
            Store32(w + 4, kForkAt);
            Store32(w + 8, forkLen);
        }
        if (pwrite(out.get(), w, sizeof w, descAt) != static_cast<ssize_t>(sizeof w)) {
            int err = errno;
            VEMO_LOG("(%s) failed to write to %s, reason=%s.\n", "EACopyAdoubleV2", dst, strerror(err));
            return fail(WriteErrorCode(err));
        }
        // Advances only for entries that are kept, so their descriptors sit together at 26 and 38
        // in source order, whatever was skipped between them.
        descAt += 12;
    }
    int rc = CopyRegion(in.get(), out.get(), finderAt, kFinderInfoAt, EAS_FINDERINFO_SIZE, src, dst);
    if (rc == 0) rc = CopyRegion(in.get(), out.get(), forkAt, kForkAt, forkLen, src, dst);
    if (rc != 0) return fail(rc);
    // The mode given to open is cut by the umask and ignored for an existing file, so it is set
    // again here.
    if (fchmod(out.get(), 0777) != 0) return fail(-14);
    return 0;
}

}  // namespace

extern "C" int EACopyAdoubleV2(const char *szSrc, const char *szDst, int mode)
{
    return vemo::Guarded(-1, [&]() -> int {
        if (!szSrc || !szDst) return -1;
        if (mode == 0 || mode == 3) {
            const char *name = strrchr(szDst, '/');
            name = name ? name + 1 : szDst;
            // Skips a two-character prefix such as "._", so "._Icon\r" gives -32. This must come
            // before the next check, whose set contains "\r" and would answer -33.
            if (strlen(name) > 2 && strcasecmp(name + 2, "Icon\r") == 0) return -32;
            if (strpbrk(name, "\\/:*?\"><|\r\n")) return -33;
        }
        // Mode 3 checks the name and copies as is, mode 2 only copies as is, mode 0 checks and
        // converts, and other modes convert unchecked. The "--" keeps cp from reading a path that
        // starts with a dash as an option.
        if (mode == 2 || mode == 3) return vemo::RunCommand({"/bin/cp", "-f", "--", szSrc, szDst}) == 0 ? 0 : -1;
        return Convert(szSrc, szDst);
    });
}
