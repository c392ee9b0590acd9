// Folders and files reached through descriptors, never through a planted link.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "private/vemo_dir_fd.h"
#include "private/vemo_file.h"
#include "private/vemo_io.h"

namespace vemo {

namespace {

constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Links are followed this deep at most (the kernel's own limit).
constexpr int kMaxLinks = 40;

// The mount points of the volumes of disks brought to the box (USB and
// eSATA disks): whoever made such a disk chose its owners and modes.
constexpr const char *kExternalVolumeRoots[] = {"/volumeUSB", "/volumeSATA"};

// The lines of the mount table of this process, each cut into its first
// five fields ("id parent major:minor root mountpoint"); false when it
// cannot be read.
bool MountLines(std::vector<std::vector<std::string>> *out)
{
    UniqueFd fd(open("/proc/self/mountinfo", O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    std::string table;
    if (!fd.valid() || !ReadWholeFd(fd.get(), table, 16 << 20)) return false;
    size_t at = 0;
    while (at < table.size()) {
        size_t end = table.find('\n', at);
        if (end == std::string::npos) end = table.size();
        std::vector<std::string> fields;
        for (size_t i = at; i < end && fields.size() < 5;) {
            size_t j = table.find(' ', i);
            if (j == std::string::npos || j > end) j = end;
            fields.emplace_back(table, i, j - i);
            i = j + 1;
        }
        if (fields.size() == 5) out->push_back(std::move(fields));
        at = end + 1;
    }
    return true;
}

// Whether the file system of the folder `dirFd` is mounted as an external
// volume anywhere (a bind mount of one elsewhere counts). The mount is
// found by its id where the kernel tells it (a btrfs subvolume's device
// number is not its mount's), else by the device number. True also when
// the mount table cannot be read: the link is then not trusted.
bool OnExternalVolume(int dirFd, const struct stat &dir)
{
    std::vector<std::vector<std::string>> mounts;
    if (!MountLines(&mounts)) return true;
    std::string dev = std::to_string(major(dir.st_dev)) + ":" + std::to_string(minor(dir.st_dev));
#ifdef STATX_MNT_ID
    struct statx stx;
    if (statx(dirFd, "", AT_EMPTY_PATH, STATX_MNT_ID, &stx) == 0 && (stx.stx_mask & STATX_MNT_ID)) {
        const std::string id = std::to_string(stx.stx_mnt_id);
        for (const auto &m : mounts)
            if (m[0] == id) dev = m[2];
    }
#else
    (void)dirFd;
#endif
    for (const auto &m : mounts) {
        if (m[2] != dev) continue;
        // The kernel escapes only blanks, tabs, line ends and '\\' in a
        // mount point, none of which the roots hold.
        for (const char *root : kExternalVolumeRoots)
            if (m[4].compare(0, strlen(root), root) == 0) return true;
    }
    return false;
}

// Whether only root could have put the link `link` in the folder `dirFd`:
// the link is root's, and so is the folder, which no one else may write
// (or is sticky, where no one renames another's entry), on a file system
// of the box itself.
bool RootsLink(int dirFd, const struct stat &link)
{
    if (link.st_uid != 0) return false;
    struct stat dir;
    if (fstat(dirFd, &dir) != 0 || dir.st_uid != 0) return false;
    if ((dir.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (dir.st_mode & S_ISVTX) == 0) return false;
    return !OnExternalVolume(dirFd, dir);
}

// Splits a path into its components ("." and empty ones dropped).
void Components(const std::string &path, std::vector<std::string> *out)
{
    size_t i = 0;
    while (i < path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        if (j > i && path.compare(i, j - i, ".") != 0) out->emplace_back(path, i, j - i);
        i = j + 1;
    }
}

UniqueFd Walk(const std::string &path, int depth)
{
    UniqueFd dir(open(!path.empty() && path[0] == '/' ? "/" : ".", kDirFlags));
    if (!dir.valid()) return dir;
    std::vector<std::string> parts;
    Components(path, &parts);
    for (size_t i = 0; i < parts.size(); ++i) {
        const char *name = parts[i].c_str();
        UniqueFd sub(openat(dir.get(), name, kDirFlags));
        if (sub.valid()) {
            dir = std::move(sub);
            continue;
        }
        if (errno != ELOOP && errno != ENOTDIR) return UniqueFd();
        int err = errno;
        struct stat st;
        if (fstatat(dir.get(), name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode)) {
            errno = err == ELOOP ? ENOTDIR : err;
            return UniqueFd();
        }
        if (depth >= kMaxLinks || !RootsLink(dir.get(), st)) {
            errno = ELOOP;
            return UniqueFd();
        }
        std::vector<char> target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4095) + 1);
        ssize_t n = readlinkat(dir.get(), name, target.data(), target.size());
        if (n < 0 || static_cast<size_t>(n) >= target.size()) {
            errno = ELOOP;
            return UniqueFd();
        }
        // The rest of the walk goes on from the link's target, which is
        // itself walked the same way.
        std::string rest(target.data(), static_cast<size_t>(n));
        if (rest[0] != '/') {
            std::string prefix = path[0] == '/' ? "/" : "";
            for (size_t k = 0; k < i; ++k) prefix += parts[k] + "/";
            rest = prefix + rest;
        }
        for (size_t k = i + 1; k < parts.size(); ++k) rest += "/" + parts[k];
        return Walk(rest, depth + 1);
    }
    return dir;
}

}  // namespace

UniqueFd DirOpenNoFollow(const char *path)
{
    if (!path || !*path) {
        errno = ENOENT;
        return UniqueFd();
    }
    return Walk(path, 0);
}

UniqueFd DirOpenParent(const char *path, std::string *name)
{
    if (!path || !name) {
        errno = EINVAL;
        return UniqueFd();
    }
    std::string p(path);
    size_t slash = p.rfind('/');
    std::string base = slash == std::string::npos ? p : p.substr(slash + 1);
    if (base.empty() || base == "." || base == "..") {
        errno = EINVAL;
        return UniqueFd();
    }
    std::string parent = slash == std::string::npos ? "." : (slash == 0 ? "/" : p.substr(0, slash));
    UniqueFd dir = Walk(parent, 0);
    if (dir.valid()) *name = base;
    return dir;
}

UniqueFd DirMakeAt(int dirFd, const char *name, mode_t mode, bool existingOk, bool *made)
{
    if (made) *made = false;
    bool created = mkdirat(dirFd, name, 0700) == 0;
    if (!created && (errno != EEXIST || !existingOk)) return UniqueFd();
    UniqueFd fd(openat(dirFd, name, kDirFlags));
    if (!fd.valid()) {
        if (errno == ELOOP || errno == ENOTDIR) errno = EEXIST;
        return fd;
    }
    if (!created) return fd;
    struct stat st;
    if (fstat(fd.get(), &st) != 0) return UniqueFd();
    // Swapped between mkdirat and openat for a folder of someone else's.
    if (st.st_uid != geteuid()) {
        errno = EEXIST;
        return UniqueFd();
    }
    if (fchmod(fd.get(), mode & 07777) != 0) return UniqueFd();
    if (made) *made = true;
    return fd;
}

UniqueFd DirMakePath(const char *path, mode_t mode, bool existingOk, bool *made)
{
    if (made) *made = false;
    // "dir/" names the folder dir.
    std::string folder(path ? path : "");
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    std::string name;
    UniqueFd parent = DirOpenParent(folder.c_str(), &name);
    if (!parent.valid()) return parent;
    return DirMakeAt(parent.get(), name.c_str(), mode, existingOk, made);
}

int FileCopyAt(int srcDir, const char *srcName, int dstDir, const char *dstName, mode_t mode, uid_t owner, gid_t group)
{
    struct stat st;
    UniqueFd in = OpenRegularNoFollowAt(srcDir, srcName, O_RDONLY | O_NONBLOCK, &st);
    if (!in.valid()) return -1;
    // A file under a second name in a folder others may write, of anyone
    // but the user the copy is for: a hard link someone put there to have
    // that file's bytes copied where they can read them (a kernel without
    // protected_hardlinks lets any user make it). Root's files are never
    // the copy's user's.
    const uid_t me = geteuid();
    const uid_t user = owner != (uid_t)-1 ? owner : me;
    struct stat dir;
    if (st.st_nlink > 1 && (st.st_uid == 0 || st.st_uid != user) &&
        (fstat(srcDir, &dir) != 0 || (dir.st_mode & (S_IWGRP | S_IWOTH)) != 0 || dir.st_uid != me)) {
        errno = EMLINK;
        return -1;
    }
    int fl = fcntl(in.get(), F_GETFL);
    if (fl >= 0) fcntl(in.get(), F_SETFL, fl & ~O_NONBLOCK);
    if (mode == (mode_t)-1) mode = st.st_mode & 07777;

    std::string tmp;
    UniqueFd out;
    for (int i = 0; i < 100 && !out.valid(); ++i) {
        tmp = std::string(".") + dstName + ".copy." + std::to_string(getpid()) + "." + std::to_string(i);
        if (tmp.size() > 255) tmp = ".copy." + std::to_string(getpid()) + "." + std::to_string(i);
        out.reset(openat(dstDir, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!out.valid() && errno != EEXIST) return -1;
    }
    if (!out.valid()) return -1;
    auto fail = [&]() {
        int err = errno;
        unlinkat(dstDir, tmp.c_str(), 0);
        errno = err;
        return -1;
    };
    std::vector<char> buf(1 << 16);
    for (;;) {
        ssize_t n = read(in.get(), buf.data(), buf.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail();
        }
        if (n == 0) break;
        if (!WriteFull(out.get(), buf.data(), static_cast<size_t>(n))) return fail();
    }
    // The owner first: a change of owner drops the set-id bits.
    if ((owner != (uid_t)-1 || group != (gid_t)-1) && fchown(out.get(), owner, group) != 0) return fail();
    if (fchmod(out.get(), mode & 07777) != 0) return fail();
    if (renameat(dstDir, tmp.c_str(), dstDir, dstName) != 0) return fail();
    return 0;
}

UniqueFd OpenNoFollowPath(const char *path, int flags, struct stat *st)
{
    std::string name;
    UniqueFd dir = DirOpenParent(path, &name);
    if (!dir.valid()) return dir;
    UniqueFd fd(openat(dir.get(), name.c_str(), (flags & ~O_CREAT) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) return fd;
    struct stat seen;
    if (fstat(fd.get(), &seen) != 0) return UniqueFd();
    if (!S_ISREG(seen.st_mode) && !S_ISDIR(seen.st_mode)) {
        errno = EINVAL;
        return UniqueFd();
    }
    if (!(flags & O_NONBLOCK)) {
        const int fl = fcntl(fd.get(), F_GETFL);
        if (fl < 0 || fcntl(fd.get(), F_SETFL, fl & ~O_NONBLOCK) != 0) return UniqueFd();
    }
    if (st) *st = seen;
    return fd;
}

namespace {

constexpr int kMaxTreeDepth = 64;

int TreeRemove(int dirFd, const char *name, int depth)
{
    if (unlinkat(dirFd, name, 0) == 0) return 0;
    if (errno == ENOENT) return 0;
    if (errno != EISDIR && errno != EPERM) return -1;
    if (depth >= kMaxTreeDepth) {
        errno = ELOOP;
        return -1;
    }
    UniqueFd sub(openat(dirFd, name, kDirFlags));
    if (!sub.valid()) {
        // Swapped for a link or a file meanwhile: that is removed itself.
        if (errno == ELOOP || errno == ENOTDIR) return unlinkat(dirFd, name, 0) == 0 || errno == ENOENT ? 0 : -1;
        return errno == ENOENT ? 0 : -1;
    }
    int dup = fcntl(sub.get(), F_DUPFD_CLOEXEC, 0);
    DIR *d = dup >= 0 ? fdopendir(dup) : nullptr;
    if (!d) {
        if (dup >= 0) close(dup);
        return -1;
    }
    // The entries first, then the emptied folder; entries that others add
    // meanwhile are removed on another pass, a few times.
    for (int pass = 0;; ++pass) {
        std::vector<std::string> names;
        rewinddir(d);
        while (struct dirent *e = readdir(d))
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
        for (const std::string &n : names)
            if (TreeRemove(sub.get(), n.c_str(), depth + 1) != 0) {
                int err = errno;
                closedir(d);
                errno = err;
                return -1;
            }
        if (unlinkat(dirFd, name, AT_REMOVEDIR) == 0 || errno == ENOENT) break;
        if (errno != ENOTEMPTY && errno != EEXIST) {
            int err = errno;
            closedir(d);
            errno = err;
            return -1;
        }
        if (pass == 4) {
            closedir(d);
            errno = ENOTEMPTY;
            return -1;
        }
    }
    closedir(d);
    return 0;
}

}  // namespace

int TreeRemoveAt(int dirFd, const char *name) { return TreeRemove(dirFd, name, 0); }

UniqueFd FileOpenSameAt(int dirFd, const char *name, const struct stat &expected, int flags)
{
    UniqueFd fd(openat(dirFd, name, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) return fd;
    struct stat st;
    if (fstat(fd.get(), &st) != 0) return UniqueFd();
    if (st.st_dev != expected.st_dev || st.st_ino != expected.st_ino) {
        errno = ESTALE;
        return UniqueFd();
    }
    return fd;
}

int RenameAndOpen(const char *from, const char *to, int flags, UniqueFd *fd, struct stat *moved)
{
    fd->reset();
    std::string fromName, toName;
    UniqueFd fromDir = DirOpenParent(from, &fromName);
    if (!fromDir.valid()) return -1;
    UniqueFd toDir = DirOpenParent(to, &toName);
    if (!toDir.valid()) return -1;
    struct stat st;
    if (fstatat(fromDir.get(), fromName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return -1;
    if (renameat(fromDir.get(), fromName.c_str(), toDir.get(), toName.c_str()) != 0) return -1;
    if (moved) *moved = st;
    *fd = FileOpenSameAt(toDir.get(), toName.c_str(), st, flags);
    return fd->valid() ? 0 : 1;
}

}  // namespace vemo
