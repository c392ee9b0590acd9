// HFS+ attributes and forks: the driver's interfaces, or their emulation in
// user.vemo.hfs.* attributes on an emulated hfsplus mount.
#include "platform/hfs_native.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <string>

#include "platform/fs_magic.h"
#include "private/vemo_fd.h"
#include "private/vemo_io.h"

namespace vemo::platform {

namespace {

constexpr const char kEmuPrefix[] = "user.vemo.hfs.";
// Lies under kEmuPrefix like an ordinary attribute, so HfsListXattr passes it as the name to skip.
constexpr const char kEmuFork[] = "user.vemo.hfs.rsrc";
constexpr const char kOsxPrefix[] = "osx.";

bool Emulated(const char *path) { return FsEmulatedType(path) == "hfsplus"; }

// Keeps the names of `raw` that begin with `prefix`, without it (all names
// are kept when `keepOthers`); the names that begin with `skip` are left
// out. Writes into `list` (size 0: only counts).
ssize_t Filter(const std::string &raw, const char *prefix, bool keepOthers, const char *skip, char *list, size_t size)
{
    std::string out;
    size_t plen = strlen(prefix);
    for (size_t i = 0; i < raw.size();) {
        std::string name(raw.c_str() + i);
        i += name.size() + 1;
        if (name.empty()) continue;
        // Compared whole and before the prefix is cut: user.vemo.hfs.rsrc is dropped, while
        // user.vemo.hfs.rsrc2 is listed as rsrc2.
        if (skip && name == skip) continue;
        // With the prefix "osx.", osx.note becomes note, and user.note stays as it is when
        // keepOthers is set; otherwise user.note is dropped.
        if (name.compare(0, plen, prefix) == 0) out += name.substr(plen);
        else if (keepOthers) out += name;
        else continue;
        out.push_back('\0');
    }
    // Counted after the cut, so the size told is that of the filtered list, not of the kernel's
    // raw one.
    if (size == 0) return static_cast<ssize_t>(out.size());
    if (out.size() > size) {
        errno = ERANGE;
        return -1;
    }
    memcpy(list, out.data(), out.size());
    return static_cast<ssize_t>(out.size());
}

bool RawList(const char *path, std::string *raw)
{
    // The list can grow between the two calls; the second then fails with ERANGE and the size is
    // asked again, four rounds at most. After the last, errno is still ERANGE.
    for (int tries = 0; tries < 4; ++tries) {
        ssize_t n = listxattr(path, nullptr, 0);
        if (n < 0) return false;
        raw->assign(static_cast<size_t>(n), '\0');
        // A second call with size 0 would ask for the size again instead of reading, so the empty
        // list ends here.
        if (n == 0) return true;
        ssize_t m = listxattr(path, raw->data(), raw->size());
        if (m >= 0) {
            raw->resize(static_cast<size_t>(m));
            return true;
        }
        if (errno != ERANGE) return false;
    }
    return false;
}

std::string ForkPath(const char *path) { return std::string(path) + "/rsrc"; }

}  // namespace

ssize_t HfsListXattr(const char *path, char *list, size_t size)
{
    std::string raw;
    if (!RawList(path, &raw)) return -1;
    if (Emulated(path)) return Filter(raw, kEmuPrefix, false, kEmuFork, list, size);
    return Filter(raw, kOsxPrefix, true, nullptr, list, size);
}

ssize_t HfsGetXattr(const char *path, const char *name, void *value, size_t size)
{
    if (Emulated(path)) return getxattr(path, (std::string(kEmuPrefix) + name).c_str(), value, size);
    ssize_t n = getxattr(path, name, value, size);
    // Only EOPNOTSUPP leads to the prefixed name; another error, such as ENODATA, is the answer
    // for the plain name.
    if (n < 0 && errno == EOPNOTSUPP) n = getxattr(path, (std::string(kOsxPrefix) + name).c_str(), value, size);
    return n;
}

int HfsSetXattr(const char *path, const char *name, const void *value, size_t size, int flags)
{
    if (Emulated(path)) return setxattr(path, (std::string(kEmuPrefix) + name).c_str(), value, size, flags);
    int rc = setxattr(path, name, value, size, flags);
    if (rc < 0 && errno == EOPNOTSUPP)
        rc = setxattr(path, (std::string(kOsxPrefix) + name).c_str(), value, size, flags);
    return rc;
}

ssize_t HfsForkSize(const char *path)
{
    if (Emulated(path)) {
        struct stat st;
        if (stat(path, &st) != 0) return -1;
        ssize_t n = getxattr(path, kEmuFork, nullptr, 0);
        if (n < 0 && errno == ENODATA) return 0;
        return n;
    }
    struct stat st;
    if (stat(ForkPath(path).c_str(), &st) != 0) return -1;
    return static_cast<ssize_t>(st.st_size);
}

ssize_t HfsForkRead(const char *path, void *buf, size_t size)
{
    if (Emulated(path)) {
        // getxattr does not cut a value to fit: a buffer too small gives -1 with ERANGE, and size
        // 0 returns the length without touching buf.
        ssize_t n = getxattr(path, kEmuFork, buf, size);
        if (n < 0 && errno == ENODATA) return 0;
        return n;
    }
    UniqueFd fd(open(ForkPath(path).c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return -1;
    return ReadFull(fd.get(), buf, size);
}

int HfsForkWrite(const char *path, const void *data, size_t size)
{
    if (Emulated(path)) {
        // An empty fork is stored as no attribute; HfsForkSize and HfsForkRead turn the resulting
        // ENODATA into 0, and removing a missing one succeeds too.
        if (size == 0) {
            if (removexattr(path, kEmuFork) != 0 && errno != ENODATA) return -1;
            return 0;
        }
        return setxattr(path, kEmuFork, data, size, 0);
    }
    // Without O_CREAT a missing fork path fails here; O_TRUNC drops the old bytes before the first
    // new one is written.
    UniqueFd fd(open(ForkPath(path).c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (!fd.valid()) return -1;
    return WriteFull(fd.get(), data, size) ? 0 : -1;
}

}  // namespace vemo::platform
