// Extended stat, creation times and SMB attributes over statx and extended
// attributes (see vemo_xstat.h).
#include "platform/vemo_xstat.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <memory>

namespace {

// Fills a stat record from statx and from two extended attributes, which hold a creation time and
// an SMB attribute word, and also writes those attributes. The stat calls describe the file by a
// Target and meet in Fill; the attribute updates do the same and meet in UpdateAttr, so paths and
// descriptors are handled alike. A path can first go through VEMOPathCaselessResolve, which finds
// the spelling that exists on disk. Failures return -1 with the reason in errno.
constexpr size_t kCrtimeSize = 12;  // int64 seconds + int32 nanoseconds
constexpr size_t kSmbAttrSize = 4;  // uint32

// Lowest byte first whatever the host's byte order, so the stored form is fixed: 0x12345678
// becomes 78 56 34 12. Load32 is the inverse.
void Store32(unsigned char *p, uint32_t v)
{
    for (int i = 0; i < 4; i++) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

uint32_t Load32(const unsigned char *p)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; i++) v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return v;
}

// How an attribute of the file is reached.
struct Target {
    int fd = -1;  // >= 0: the open descriptor
    const char *path = nullptr;
    bool follow = true;  // path: follow a final symbolic link
};

// A descriptor takes precedence over the path, and follow matters for a path alone.
ssize_t GetAttr(const Target &t, const char *name, void *buf, size_t size)
{
    if (t.fd >= 0) return fgetxattr(t.fd, name, buf, size);
    return t.follow ? getxattr(t.path, name, buf, size) : lgetxattr(t.path, name, buf, size);
}

int SetAttr(const Target &t, const char *name, const void *buf, size_t size)
{
    // Flags of 0 let the call create the attribute or replace an existing one.
    if (t.fd >= 0) return fsetxattr(t.fd, name, buf, size, 0);
    return t.follow ? setxattr(t.path, name, buf, size, 0) : lsetxattr(t.path, name, buf, size, 0);
}

// The stored creation time; false when none (or not of the stored size).
bool StoredCrtime(const Target &t, VEMOTimeSpec *ts)
{
    // One byte more than the record: a value of 13 bytes gives n = 13 and a longer one fails with
    // ERANGE, so neither is mistaken for a valid 12-byte record.
    unsigned char buf[kCrtimeSize + 1];
    ssize_t n = GetAttr(t, VEMO_XATTR_CRTIME, buf, sizeof buf);
    if (n != static_cast<ssize_t>(kCrtimeSize)) return false;
    // The low half is stored first. A time of -1 is eight FF bytes and becomes -1 again in the
    // cast to int64_t.
    uint64_t sec = Load32(buf) | (static_cast<uint64_t>(Load32(buf + 4)) << 32);
    uint32_t nsec = Load32(buf + 8);
    if (nsec >= 1000000000u) return false;
    ts->tv_sec = static_cast<int64_t>(sec);
    ts->tv_nsec = nsec;
    return true;
}

// The stored SMB attribute word: 1 found, 0 none, -1 error (errno).
int StoredSmbAttr(const Target &t, uint32_t *attr)
{
    unsigned char buf[kSmbAttrSize + 1];
    ssize_t n = GetAttr(t, VEMO_XATTR_SMBATTR, buf, sizeof buf);
    if (n < 0) {
        // ENODATA means that the file has no such attribute, which is an answer and not an error.
        // A value too long for the 5-byte buffer gives ERANGE and so -1.
        if (errno == ENODATA) {
            *attr = 0;
            return 0;
        }
        return -1;
    }
    *attr = n == static_cast<ssize_t>(kSmbAttrSize) ? Load32(buf) : 0;
    // A value of another size that fits the buffer still counts as found, with a word of 0.
    return 1;
}

// Which of the two stored attributes the file holds, from one listing of
// its attributes, so that a file with neither costs one call instead of
// two failing ones. False when the list cannot be had or is long (the
// attributes are then asked for one by one).
bool ListStored(const Target &t, bool *crtime, bool *smbattr)
{
    char names[1024];
    ssize_t n = t.fd >= 0  ? flistxattr(t.fd, names, sizeof names)
                : t.follow ? listxattr(t.path, names, sizeof names)
                           : llistxattr(t.path, names, sizeof names);
    // A list of more than 1024 bytes fails with ERANGE and ends up here, before the outputs are
    // touched.
    if (n < 0) return false;
    *crtime = *smbattr = false;
    // The names lie back to back, each ended by a NUL, so length plus 1 leads to the next.
    // Comparing the length as well keeps a longer name with the same beginning from matching.
    for (ssize_t at = 0; at < n;) {
        const char *name = names + at;
        const size_t len = strnlen(name, static_cast<size_t>(n - at));
        if (len == sizeof VEMO_XATTR_CRTIME - 1 && memcmp(name, VEMO_XATTR_CRTIME, len) == 0) *crtime = true;
        if (len == sizeof VEMO_XATTR_SMBATTR - 1 && memcmp(name, VEMO_XATTR_SMBATTR, len) == 0) *smbattr = true;
        at += static_cast<ssize_t>(len) + 1;
    }
    return true;
}

// A time into the record's 32-bit fields; false when the seconds do not fit.
bool ToRecord(int64_t sec, int64_t nsec, VEMOStatTime *out)
{
    // The cast keeps the low 32 bits, so a changed value means that it did not fit: 2147483647
    // passes, while 2147483648 turns into -2147483648 and is refused.
    if (sec != static_cast<int32_t>(sec)) return false;
    out->tv_sec = static_cast<int32_t>(sec);
    out->tv_nsec = static_cast<int32_t>(nsec);
    return true;
}

bool ToRecord(const struct statx_timestamp &t, VEMOStatTime *out) { return ToRecord(t.tv_sec, t.tv_nsec, out); }

// Makes one statx call, then fills the groups of fields that flags ask for and leaves the others
// as the caller had them. The arguments for statx and the Target must name the same file, since
// the basic fields come from the one and the attributes from the other. When the creation time
// does not fit, the basic fields may already have been written.
int Fill(int dirfd, const char *path, int atflags, const Target &t, unsigned int flags, VEMOStat *st)
{
    if (!st) {
        errno = EFAULT;
        return -1;
    }
    struct statx sx;
    memset(&sx, 0, sizeof sx);
    if (statx(dirfd, path, atflags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return -1;
    // As the C library's stat of a 32-bit time_t: a time (or size) the
    // record cannot hold fails the call rather than reading back wrapped.
    if (flags & VEMOST_STAT) {
        // Converted into locals first, so that a time out of range leaves the basic fields of the
        // record untouched.
        VEMOStatTime at, mt, ct;
        if (sx.stx_size > static_cast<uint64_t>(INT64_MAX) || !ToRecord(sx.stx_atime, &at) ||
            !ToRecord(sx.stx_mtime, &mt) || !ToRecord(sx.stx_ctime, &ct)) {
            errno = EOVERFLOW;
            return -1;
        }
        st->st_dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
        st->st_ino = sx.stx_ino;
        st->__st_ino = static_cast<uint32_t>(sx.stx_ino);
        st->st_mode = sx.stx_mode;
        st->st_nlink = sx.stx_nlink;
        st->st_uid = sx.stx_uid;
        st->st_gid = sx.stx_gid;
        st->st_rdev = makedev(sx.stx_rdev_major, sx.stx_rdev_minor);
        st->st_size = static_cast<int64_t>(sx.stx_size);
        st->st_blksize = sx.stx_blksize;
        st->st_blocks = sx.stx_blocks;
        st->st_atim = at;
        st->st_mtim = mt;
        st->st_ctim = ct;
    }
    bool hasCrtime = true, hasSmbAttr = true;
    // The listing pays only when both attributes are wanted; for a single one, reading it directly
    // also takes one call.
    if ((flags & VEMOST_CRTIME) && (flags & VEMOST_EXTRA) && !ListStored(t, &hasCrtime, &hasSmbAttr))
        hasCrtime = hasSmbAttr = true;
    if (flags & VEMOST_CRTIME) {
        VEMOTimeSpec stored = {0, 0};
        VEMOStatTime ts = {0, 0};
        bool fit = true;
        // A stored time takes precedence over the file system's birth time, and with neither the
        // field is 0. A stored time that does not fit fails the call; it does not fall back to the
        // birth time.
        if (hasCrtime && StoredCrtime(t, &stored)) fit = ToRecord(stored.tv_sec, stored.tv_nsec, &ts);
        else if (sx.stx_mask & STATX_BTIME) fit = ToRecord(sx.stx_btime, &ts);
        if (!fit) {
            errno = EOVERFLOW;
            return -1;
        }
        st->st_crtim = ts;
    }
    if (flags & VEMOST_EXTRA) {
        uint32_t attr = 0;
        // An attribute word that cannot be read is reported as 0 and does not fail the stat.
        if (hasSmbAttr && StoredSmbAttr(t, &attr) < 0) attr = 0;
        st->st_extra0 = 0;
        st->st_smbattr = attr;
        st->st_extra2 = 0;
    }
    return 0;
}

int PathStat(const char *path, unsigned int flags, VEMOStat *st, bool follow)
{
    if (!path) {
        errno = EFAULT;
        return -1;
    }
    std::string resolved;
    if (flags & VEMOST_IS_CASELESS) {
        if (VEMOPathCaselessResolve(path, &resolved) != 0) return -1;
        // From here path points into resolved, which must therefore stay alive and unchanged until
        // Fill returns.
        path = resolved.c_str();
    }
    Target t;
    t.path = path;
    t.follow = follow;
    return Fill(AT_FDCWD, path, follow ? 0 : AT_SYMLINK_NOFOLLOW, t, flags, st);
}

// UTF-16 form of a UTF-8 name; false when it is not valid UTF-8.
bool ToUtf16(const char *s, std::u16string *out)
{
    UErrorCode err = U_ZERO_ERROR;
    int32_t len = 0;
    // This pass only measures. Without a buffer, U_BUFFER_OVERFLOW_ERROR is the expected answer
    // and len holds the units needed.
    u_strFromUTF8(nullptr, 0, &len, s, -1, &err);
    if (err != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(err)) return false;
    // The extra unit takes the NUL that ICU writes; the resize at the end drops it again.
    out->assign(static_cast<size_t>(len) + 1, u'\0');
    err = U_ZERO_ERROR;
    u_strFromUTF8(reinterpret_cast<UChar *>(out->data()), len + 1, &len, s, -1, &err);
    if (U_FAILURE(err)) return false;
    out->resize(static_cast<size_t>(len));
    return true;
}

// Equal without regard to case (Unicode case folding; names that are not
// valid UTF-8 compare ASCII letters without case).
bool CaselessEqual(const char *name, const std::u16string *want16, bool want_ok, const char *want)
{
    std::u16string name16;
    if (want_ok && ToUtf16(name, &name16)) {
        UErrorCode err = U_ZERO_ERROR;
        int r = u_strCaseCompare(reinterpret_cast<const UChar *>(name16.data()), static_cast<int32_t>(name16.size()),
                                 reinterpret_cast<const UChar *>(want16->data()), static_cast<int32_t>(want16->size()),
                                 U_FOLD_CASE_DEFAULT, &err);
        return U_SUCCESS(err) && r == 0;
    }
    return strcasecmp(name, want) == 0;
}

// Lets a unique_ptr own the directory stream, so that early returns and continue close it too.
struct DirCloser {
    void operator()(DIR *d) const { closedir(d); }
};

}  // namespace

// Walks the path one component at a time and keeps the part already matched in res, with a slash
// at its end. A component that exists as written is taken at once; otherwise its directory is
// scanned and the first entry equal without case is used, so among several the directory order
// decides. With only /data/foo on disk, /data/FOO gives /data/foo. *out is written on success
// alone.
int VEMOPathCaselessResolve(const char *path, std::string *out)
{
    if (!path || !out) {
        errno = EFAULT;
        return -1;
    }
    size_t len = strlen(path);
    if (len == 0) {
        errno = ENOENT;
        return -1;
    }
    if (len >= PATH_MAX) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::string res = path[0] == '/' ? "/" : "";
    const char *p = path;
    while (*p) {
        while (*p == '/') p++;
        if (!*p) break;
        const char *end = strchr(p, '/');
        std::string comp = end ? std::string(p, end) : std::string(p);
        p = end ? end : p + comp.size();
        std::string cand = res + comp;
        struct stat st;
        // With lstat a dangling symbolic link also counts as existing. The two dot names have no
        // other spelling and need no lookup.
        if (comp == "." || comp == ".." || lstat(cand.c_str(), &st) == 0) {
            res = cand + "/";
            continue;
        }
        // Only a missing name is worth a scan; other errors, such as EACCES, go back to the caller
        // as they are.
        if (errno != ENOENT) return -1;
        // An empty res means the first component of a relative path, which is looked up in the
        // current directory.
        std::unique_ptr<DIR, DirCloser> dir(opendir(res.empty() ? "." : res.c_str()));
        if (!dir) return -1;
        std::u16string want16;
        bool want_ok = ToUtf16(comp.c_str(), &want16);
        std::string found;
        errno = 0;
        while (struct dirent *de = readdir(dir.get())) {
            if (!strcmp(de->d_name, ".") || !strcmp(de->d_name, "..")) continue;
            if (CaselessEqual(de->d_name, &want16, want_ok, comp.c_str())) {
                found = de->d_name;
                break;
            }
        }
        if (found.empty()) {
            errno = ENOENT;
            return -1;
        }
        res += found + "/";
    }
    // Keep a trailing slash only where the caller wrote one.
    if (res.size() > 1 && path[len - 1] != '/') res.pop_back();
    // Needed in spite of the check on the input, because a matched name can take more bytes than
    // the one asked for.
    if (res.size() >= PATH_MAX) {
        errno = ENAMETOOLONG;
        return -1;
    }
    *out = res;
    return 0;
}

int VEMOXStat(const char *path, unsigned int flags, VEMOStat *st) { return PathStat(path, flags, st, true); }

int VEMOXLStat(const char *path, unsigned int flags, VEMOStat *st) { return PathStat(path, flags, st, false); }

int VEMOXFStat(int fd, unsigned int flags, VEMOStat *st)
{
    if (fd < 0) {
        errno = EBADF;
        return -1;
    }
    // A descriptor has no name to resolve, so the caseless flag is refused.
    if (flags & VEMOST_IS_CASELESS) {
        errno = EINVAL;
        return -1;
    }
    Target t;
    t.fd = fd;
    // With AT_EMPTY_PATH and an empty path, statx reports on the descriptor itself.
    return Fill(fd, "", AT_EMPTY_PATH, t, flags, st);
}

namespace {

// The stored form of a creation time; false (errno) when it cannot be kept.
bool CrtimeRecord(const VEMOTimeSpec *crtime, unsigned char *buf)
{
    if (crtime->tv_nsec < 0 || crtime->tv_nsec >= 1000000000L) {
        errno = EINVAL;
        return false;
    }
    // The record carries 32-bit seconds: a time it cannot hold is not kept.
    if (crtime->tv_sec != static_cast<int32_t>(crtime->tv_sec)) {
        errno = EOVERFLOW;
        return false;
    }
    // The sign survives in the upper half: after the 32-bit check above, that half is 0, or
    // FFFFFFFF for a time before 1970.
    uint64_t sec = static_cast<uint64_t>(crtime->tv_sec);
    Store32(buf, static_cast<uint32_t>(sec));
    Store32(buf + 4, static_cast<uint32_t>(sec >> 32));
    Store32(buf + 8, static_cast<uint32_t>(crtime->tv_nsec));
    return true;
}

}  // namespace

// Stores the time in the attribute that Fill prefers and does not change the file system's own
// birth time. A final symbolic link is followed.
int VEMOUtime(const char *path, const VEMOTimeSpec *crtime)
{
    if (!path || !crtime) {
        errno = EFAULT;
        return -1;
    }
    unsigned char buf[kCrtimeSize];
    if (!CrtimeRecord(crtime, buf)) return -1;
    return setxattr(path, VEMO_XATTR_CRTIME, buf, sizeof buf, 0);
}

int VEMOFUtime(int fd, const VEMOTimeSpec *crtime)
{
    if (fd < 0) {
        errno = EBADF;
        return -1;
    }
    if (!crtime) {
        errno = EFAULT;
        return -1;
    }
    unsigned char buf[kCrtimeSize];
    if (!CrtimeRecord(crtime, buf)) return -1;
    return fsetxattr(fd, VEMO_XATTR_CRTIME, buf, sizeof buf, 0);
}

namespace {

// Clear wins where a bit is in both masks. With a word of 0x21, set 0x02 and clear 0x20, the
// result is 0x03.
int UpdateAttr(const Target &t, uint32_t set, uint32_t clear)
{
    uint32_t cur = 0;
    int found = StoredSmbAttr(t, &cur);
    if (found < 0) return -1;
    uint32_t now = (cur | set) & ~clear;
    // An unchanged word is not written again, and the next test keeps a file without the attribute
    // from getting one just to hold 0.
    if (found && now == cur) return 0;
    if (!found && now == 0) return 0;
    unsigned char buf[kSmbAttrSize];
    Store32(buf, now);
    return SetAttr(t, VEMO_XATTR_SMBATTR, buf, sizeof buf);
}

}  // namespace

int VEMOSmbAttrGet(int fd, uint32_t *attr)
{
    if (fd < 0) {
        errno = EBADF;
        return -1;
    }
    if (!attr) {
        errno = EFAULT;
        return -1;
    }
    Target t;
    t.fd = fd;
    // Found and none both become 0 here; a file without the attribute succeeds with a word of 0.
    return StoredSmbAttr(t, attr) < 0 ? -1 : 0;
}

int VEMOSmbAttrUpdate(int fd, uint32_t set, uint32_t clear)
{
    if (fd < 0) {
        errno = EBADF;
        return -1;
    }
    Target t;
    t.fd = fd;
    return UpdateAttr(t, set, clear);
}

// Replaces the whole word without reading the old one, and stores a 0 as well, unlike UpdateAttr
// on a file that has no attribute.
int VEMOSmbAttrSet(int fd, uint32_t attr)
{
    if (fd < 0) {
        errno = EBADF;
        return -1;
    }
    unsigned char buf[kSmbAttrSize];
    Store32(buf, attr);
    return fsetxattr(fd, VEMO_XATTR_SMBATTR, buf, sizeof buf, 0);
}

int VEMOSmbAttrUpdatePath(const char *path, uint32_t set, uint32_t clear)
{
    if (!path) {
        errno = EFAULT;
        return -1;
    }
    Target t;
    t.path = path;
    return UpdateAttr(t, set, clear);
}

// Turns each command into a set or clear mask. The archive attribute can be set and cleared here,
// hidden and system only set.
int VEMOSmbAttrFcntl(int fd, int cmd)
{
    switch (cmd) {
    case F_CLRSMB_ARCHIVE:
        return VEMOSmbAttrUpdate(fd, 0, VEMO_SMB_ARCHIVE);
    case F_SETSMB_ARCHIVE:
        return VEMOSmbAttrUpdate(fd, VEMO_SMB_ARCHIVE, 0);
    case F_SETSMB_HIDDEN:
        return VEMOSmbAttrUpdate(fd, VEMO_SMB_HIDDEN, 0);
    case F_SETSMB_SYSTEM:
        return VEMOSmbAttrUpdate(fd, VEMO_SMB_SYSTEM, 0);
    default:
        errno = EINVAL;
        return -1;
    }
}
