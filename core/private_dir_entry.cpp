// The by-path calls on descriptors: the folder that holds the path opened
// without following another user's link, the call made inside it.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "private/vemo_dir_fd.h"
#include "private/vemo_fixed_file.h"

namespace vemo {

namespace {

// The folder that holds `path`, a trailing '/' of a folder's name dropped
// (as the by-name calls take "dir/" for "dir").
UniqueFd Parent(const char *path, std::string *name)
{
    // Only trailing slashes go: "/a/b//" becomes "/a/b", so the name is "b". A lone "/" stays as
    // it is, and DirOpenParent refuses it with EINVAL for want of a name.
    std::string p(path);
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return DirOpenParent(p.c_str(), name);
}

}  // namespace

int EntryStat(const char *path, struct stat *st)
{
    std::string name;
    UniqueFd dir = Parent(path, &name);
    if (!dir.valid()) return -1;
    return fstatat(dir.get(), name.c_str(), st, AT_SYMLINK_NOFOLLOW);
}

// `flags` goes to unlinkat as it is: 0 removes a file or the link itself, AT_REMOVEDIR an empty
// folder.
int EntryRemove(const char *path, int flags)
{
    std::string name;
    UniqueFd dir = Parent(path, &name);
    if (!dir.valid()) return -1;
    return unlinkat(dir.get(), name.c_str(), flags);
}

// Both folders are held open before anything moves, so a failure to reach either leaves both names
// as they were.
int EntryRename(const char *from, const char *to)
{
    std::string fromName, toName;
    UniqueFd fromDir = Parent(from, &fromName);
    if (!fromDir.valid()) return -1;
    UniqueFd toDir = Parent(to, &toName);
    if (!toDir.valid()) return -1;
    return renameat(fromDir.get(), fromName.c_str(), toDir.get(), toName.c_str());
}

UniqueFd EntryOpen(const char *path, int flags, mode_t mode)
{
    std::string name;
    UniqueFd dir = Parent(path, &name);
    if (!dir.valid()) return dir;
    // A link as the last component fails with ELOOP; `mode` counts only when `flags` creates the
    // file.
    return UniqueFd(openat(dir.get(), name.c_str(), flags | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode));
}

int EntryChmod(const char *path, mode_t mode)
{
    std::string name;
    UniqueFd dir = Parent(path, &name);
    if (!dir.valid()) return -1;
    // O_NONBLOCK keeps a FIFO from stalling the open before its type is checked; fchmod then
    // changes the very object that was checked.
    UniqueFd fd(openat(dir.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) return -1;
    struct stat st;
    if (fstat(fd.get(), &st) != 0) return -1;
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        errno = EINVAL;
        return -1;
    }
    return fchmod(fd.get(), mode);
}

int EntryRemoveTree(const char *path)
{
    std::string name;
    UniqueFd dir = Parent(path, &name);
    // A missing parent means the tree is already gone, which counts as success.
    if (!dir.valid()) return errno == ENOENT ? 0 : -1;
    return TreeRemoveAt(dir.get(), name.c_str());
}

UniqueFd DescriptorPathOpen(const char *path, int flags)
{
    if (!IsDescriptorPath(path)) {
        errno = EINVAL;
        return UniqueFd();
    }
    // No O_NOFOLLOW here: a descriptor's path is itself a link, as the readlink in
    // DescriptorRealPath shows.
    return UniqueFd(open(path, flags | O_CLOEXEC | O_NOCTTY));
}

UniqueFd EntryHold(const char *path)
{
    UniqueFd fd = DirOpenNoFollow(path);
    // ENOTDIR or ELOOP means no folder could be reached by that name; the entry itself, even a
    // link, is then held with O_PATH, which needs no read permission on it.
    if (fd.valid() || (errno != ENOTDIR && errno != ELOOP)) return fd;
    std::string name;
    UniqueFd dir = Parent(path, &name);
    if (!dir.valid()) return dir;
    return UniqueFd(openat(dir.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
}

std::string EntryRealPath(const char *path)
{
    UniqueFd fd = EntryHold(path);
    if (!fd.valid()) return {};
    return DescriptorRealPath(fd.get());
}

std::string DescriptorRealPath(int fd)
{
    char real[PATH_MAX];
    ssize_t n = readlink(DescriptorPath(fd).c_str(), real, sizeof real);
    // readlink cuts a long target silently, so a full buffer counts as too long: with 4096 bytes,
    // 4095 is the longest path returned.
    if (n < 0 || static_cast<size_t>(n) >= sizeof real) {
        if (n >= 0) errno = ENAMETOOLONG;
        return {};
    }
    return std::string(real, static_cast<size_t>(n));
}

}  // namespace vemo
