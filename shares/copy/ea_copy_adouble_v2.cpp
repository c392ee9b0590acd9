// EACopyAdoubleV2: writes a two-entry AppleDouble file (FinderInfo and
// resource fork) from an AppleDouble source, or copies it as it is.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "private/vemo_dir_fd.h"
#include "private/vemo_fd.h"
#include "private/vemo_file.h"
#include "private/vemo_guarded.h"
#include "private/vemo_io.h"
#include "vemo_copy.h"
#include "vemo_ea.h"
#include "vemo_ea_store.h"
#include "vemo_eas_format.h"

namespace {

constexpr uint32_t kVersion1 = 0x00010000u;
constexpr uint32_t kVersion2 = 0x00020000u;
constexpr size_t kHeader = 26;
constexpr uint32_t kFinderInfoAt = 50;
constexpr uint32_t kForkAt = 82;
constexpr size_t kChunk = 16384;
const char kBlankFork[] = "This resource fork intentionally left blank   ";

int WriteErrorCode(int err) { return err == ENOSPC ? -9 : err == EIO ? -13 : -5; }

bool ReadAt(int fd, void *buf, size_t len, off_t at)
{
    ssize_t n = vemo::PreadFull(fd, buf, len, at);
    return n == static_cast<ssize_t>(len);
}

bool WriteAt(int fd, const void *buf, size_t len, off_t at, const char *dst, int *code)
{
    if (vemo::PwriteFull(fd, buf, len, at)) return true;
    int err = errno;
    VEMO_LOG("(%s) failed to write to %s, reason=%s.\n", "EACopyAdoubleV2", dst, strerror(err));
    *code = WriteErrorCode(err);
    return false;
}

// Copies `len` bytes from `from` in the source to `to` in the destination.
// The source must hold them all: one that ends early was cut short (an
// interrupted copy) and is not converted. 0, or a negative code.
int CopyRegion(int in, int out, off_t from, off_t to, uint32_t len, const char *src, const char *dst)
{
    std::vector<char> buf(kChunk);
    while (len > 0) {
        size_t want = len < kChunk ? len : kChunk;
        ssize_t got = pread(in, buf.data(), want, from);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            VEMO_LOG("(%s) failed to read %s, cRead=%d, cToRead=%d, reason=%s.\n", "EACopyAdoubleV2", src,
                     static_cast<int>(got), static_cast<int>(want), got < 0 ? strerror(errno) : "end of file");
            return got < 0 && errno == EIO ? -13 : -5;
        }
        int code = 0;
        if (!WriteAt(out, buf.data(), static_cast<size_t>(got), to, dst, &code)) return code;
        from += got;
        to += got;
        len -= static_cast<uint32_t>(got);
    }
    return 0;
}

// One entry of the source that the conversion carries.
struct Carried {
    uint32_t id;
    uint32_t offset = 0;
    uint32_t length = 0;
    bool present = false;
};

// The new file is written under a temporary name beside the destination,
// in its folder held by descriptor, and takes its name only when whole: a
// failed conversion leaves the old companion as it was, and a link put at
// the name is replaced, never written through.
class TempBeside {
public:
    explicit TempBeside(const char *dst)
    {
        dir_ = vemo::DirOpenParent(dst, &name_);
        if (!dir_.valid()) return;
        for (int i = 0; i < 100 && !fd_.valid(); ++i) {
            tmp_ = "." + name_ + "." + std::to_string(getpid()) + "." + std::to_string(i);
            if (tmp_.size() > 255) tmp_ = ".adouble." + std::to_string(getpid()) + "." + std::to_string(i);
            fd_.reset(openat(dir_.get(), tmp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (!fd_.valid() && errno != EEXIST) return;
        }
    }
    ~TempBeside()
    {
        if (fd_.valid()) unlinkat(dir_.get(), tmp_.c_str(), 0);
    }
    TempBeside(const TempBeside &) = delete;
    TempBeside &operator=(const TempBeside &) = delete;
    int fd() const { return fd_.get(); }
    // Flushes the file and renames it over the destination; false with
    // errno set.
    bool Commit()
    {
        if (fsync(fd_.get()) != 0 || renameat(dir_.get(), tmp_.c_str(), dir_.get(), name_.c_str()) != 0) return false;
        fd_.reset();
        return true;
    }

private:
    vemo::UniqueFd dir_;
    std::string name_, tmp_;
    vemo::UniqueFd fd_;
};

// Opens the source for reading without following a link at its name or on
// the way to it; a FIFO or device never blocks the open.
vemo::UniqueFd OpenSource(const char *src)
{
    std::string name;
    vemo::UniqueFd dir = vemo::DirOpenParent(src, &name);
    if (!dir.valid()) return dir;
    return vemo::OpenRegularNoFollowAt(dir.get(), name.c_str(), O_RDONLY | O_NONBLOCK);
}

int Convert(const char *src, const char *dst)
{
    using vemo::eas::Load16;
    using vemo::eas::Load32;
    using vemo::eas::Store16;
    using vemo::eas::Store32;
    vemo::UniqueFd in = OpenSource(src);
    if (!in.valid()) {
        if (errno == ENOENT) return 0;
        VEMO_LOG("failed to open %s, reason=%s.\n", src, strerror(errno));
        return -2;
    }
    struct stat st;
    if (fstat(in.get(), &st) != 0 || st.st_size == 0) return 0;
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    unsigned char header[kHeader];
    if (!ReadAt(in.get(), header, kHeader, 0)) {
        VEMO_LOG("failed to read %s, reason=%s.\n", src, strerror(errno));
        return -5;
    }
    uint32_t version = Load32(header + 4);
    if (version == kVersion1) {
        VEMO_LOG("Apple double v1 doens't support now");
        return -1;
    }
    if (version != kVersion2) return -1;
    uint16_t count = Load16(header + 24);

    // The whole entry table first: the destination is written only from a
    // source that can be converted whole.
    Carried finder{EAS_ENTRY_ID_FINDERINFO}, rsrc{EAS_ENTRY_ID_RESOURCE};
    std::vector<Carried *> order;
    for (uint16_t i = 0; i < count; ++i) {
        unsigned char d[12];
        if (!ReadAt(in.get(), d, sizeof d, static_cast<off_t>(kHeader + 12u * i))) {
            VEMO_LOG("(%s) failed to read, reason=%s.\n", "EAGetEntriesBuf", strerror(errno));
            return -5;
        }
        uint32_t id = Load32(d);
        if (id != EAS_ENTRY_ID_FINDERINFO && id != EAS_ENTRY_ID_RESOURCE) continue;
        if (count != 2 && count != 13) return -5;
        Carried &e = id == EAS_ENTRY_ID_FINDERINFO ? finder : rsrc;
        if (e.present) {
            // Two forks or two FinderInfos: which one is meant cannot be told.
            VEMO_LOG("%s holds entry %u twice, not converted", src, id);
            return -5;
        }
        e.present = true;
        e.offset = Load32(d + 4);
        e.length = id == EAS_ENTRY_ID_FINDERINFO ? EAS_FINDERINFO_SIZE : Load32(d + 8);
        order.push_back(&e);
    }
    if (rsrc.present && rsrc.length > 62) {
        char blank[sizeof kBlankFork - 1];
        if (ReadAt(in.get(), blank, sizeof blank, static_cast<off_t>(rsrc.offset) + 16) &&
            memcmp(blank, kBlankFork, sizeof blank) == 0)
            rsrc.length = 0;
    }
    for (const Carried *e : order) {
        if (static_cast<uint64_t>(e->offset) + e->length > size) {
            VEMO_LOG("%s ends inside its entry %u (cut short?), not converted", src, e->id);
            return -5;
        }
    }
    // The written file always holds both entries (the product's streams
    // have exactly two): an entry the source lacks is written empty.
    for (Carried *e : {&finder, &rsrc})
        if (!e->present) order.push_back(e);

    TempBeside out(dst);
    if (out.fd() < 0) {
        VEMO_LOG("(%s) failed to open %s, reason=%s.\n", "EACopyAdoubleV2", dst, strerror(errno));
        return -2;
    }
    Store32(header + 4, kVersion2);
    Store16(header + 24, static_cast<uint16_t>(order.size()));
    int code = 0;
    if (!WriteAt(out.fd(), header, kHeader, 0, dst, &code)) return code;
    off_t descAt = kHeader;
    for (const Carried *e : order) {
        unsigned char w[12];
        Store32(w, e->id);
        Store32(w + 4, e->id == EAS_ENTRY_ID_FINDERINFO ? kFinderInfoAt : kForkAt);
        Store32(w + 8, e->id == EAS_ENTRY_ID_FINDERINFO ? EAS_FINDERINFO_SIZE : e->length);
        if (!WriteAt(out.fd(), w, sizeof w, descAt, dst, &code)) return code;
        descAt += 12;
    }
    if (finder.present) {
        code = CopyRegion(in.get(), out.fd(), finder.offset, kFinderInfoAt, EAS_FINDERINFO_SIZE, src, dst);
    } else {
        const unsigned char zeros[EAS_FINDERINFO_SIZE] = {};
        if (!WriteAt(out.fd(), zeros, sizeof zeros, kFinderInfoAt, dst, &code)) return code;
    }
    if (code == 0 && rsrc.present) code = CopyRegion(in.get(), out.fd(), rsrc.offset, kForkAt, rsrc.length, src, dst);
    if (code != 0) return code;
    if (fchmod(out.fd(), 0777) != 0) return -14;
    if (!out.Commit()) {
        int err = errno;
        VEMO_LOG("(%s) failed to write to %s, reason=%s.\n", "EACopyAdoubleV2", dst, strerror(err));
        return WriteErrorCode(err);
    }
    return 0;
}

}  // namespace

extern "C" int EACopyAdoubleV2(const char *szSrc, const char *szDst, int mode)
try {
    if (!szSrc || !szDst) return -1;
    if (mode == 0 || mode == 3) {
        const char *name = strrchr(szDst, '/');
        name = name ? name + 1 : szDst;
        if (strlen(name) > 2 && strcasecmp(name + 2, "Icon\r") == 0) return -32;
        if (strpbrk(name, "\\/:*?\"><|\r\n")) return -33;
    }
    if (mode == 2 || mode == 3) return vemo::ea::CopyStreamPath(szSrc, szDst) == 0 ? 0 : -1;
    return Convert(szSrc, szDst);
}
VEMO_GUARD_END(-1)
