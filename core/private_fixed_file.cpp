// Files root keeps under fixed names in folders others may write.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "private/vemo_fixed_file.h"
#include "private/vemo_log.h"

namespace vemo {

namespace {

constexpr int kOpenFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

// A name that someone else put there again between our removal and our
// exclusive create is looked at this many times before the writer gives up.
constexpr int kCreateTries = 3;

// Drops O_NONBLOCK once the descriptor is known to be a regular file (it
// only kept the open from blocking on a FIFO).
void Blocking(int fd)
{
    int fl = fcntl(fd, F_GETFL);
    if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
}

// A writer that renames its new file over the name leaves the file opened
// just before without a link; the name is opened again this many times.
constexpr int kReplacedTries = 100;

}  // namespace

UniqueFd OpenLinkedFile(const char *path, int flags, struct stat *st)
{
    for (int tries = 0;; tries++) {
        UniqueFd fd(open(path, flags));
        if (!fd.valid()) return fd;
        if (fstat(fd.get(), st) != 0) {
            errno = EIO;
            return UniqueFd();
        }
        if (!S_ISREG(st->st_mode) || st->st_nlink != 0 || tries + 1 >= kReplacedTries) return fd;
    }
}

bool FixedFileTrusted(const struct stat &st)
{
    return S_ISREG(st.st_mode) && st.st_uid == 0 && st.st_nlink == 1 && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

UniqueFd FixedFileOpenRead(const char *path, int access)
{
    if (!path) {
        errno = EINVAL;
        return UniqueFd();
    }
    struct stat st;
    UniqueFd fd = OpenLinkedFile(path, (access & O_ACCMODE) | kOpenFlags, &st);
    if (!fd.valid() && errno == ENOENT) return fd;
    if (!fd.valid() || !FixedFileTrusted(st)) {
        VEMO_LOG("%s is not root's own file, ignored", path);
        errno = EPERM;
        return UniqueFd();
    }
    Blocking(fd.get());
    return fd;
}

FILE *FixedFileFopenRead(const char *path)
{
    UniqueFd fd = FixedFileOpenRead(path);
    if (!fd.valid()) return nullptr;
    FILE *fp = fdopen(fd.get(), "r");
    if (fp) fd.release();
    return fp;
}

bool FixedFileExists(const char *path) { return FixedFileOpenRead(path).valid(); }

UniqueFd FixedFileOpenWrite(const char *path, int flags, mode_t mode)
{
    if (!path) {
        errno = EINVAL;
        return UniqueFd();
    }
    const int base = (flags & (O_ACCMODE | O_APPEND)) | kOpenFlags;
    for (int tries = 0; tries < kCreateTries; tries++) {
        struct stat st;
        UniqueFd fd = OpenLinkedFile(path, base, &st);
        if (fd.valid() && FixedFileTrusted(st)) {
            Blocking(fd.get());
            if ((flags & O_TRUNC) && ftruncate(fd.get(), 0) != 0) {
                VEMO_LOG("Failed to empty %s, errno=%m", path);
                return UniqueFd();
            }
            return fd;
        }
        if (fd.valid() || errno != ENOENT) {
            // A link (ELOOP), a FIFO without a reader (ENXIO), someone
            // else's file or one with another name: not ours to write.
            VEMO_LOG("%s is not root's own file, made anew", path);
            fd.reset();
            if (unlink(path) != 0 && errno != ENOENT) {
                VEMO_LOG("Failed to remove %s, errno=%m", path);
                return UniqueFd();
            }
        }
        fd.reset(open(path, base | O_CREAT | O_EXCL, mode));
        if (fd.valid()) {
            // The mode exactly, whatever the umask; and the new file must
            // pass the check its next reader makes.
            const bool looked = fchmod(fd.get(), mode & 07777) == 0 && fstat(fd.get(), &st) == 0;
            // Another writer renamed its file over the new one: theirs has
            // the name now.
            if (looked && st.st_nlink == 0) continue;
            if (!looked || !FixedFileTrusted(st)) {
                VEMO_LOG("Failed to make %s root's own file, errno=%m", path);
                unlink(path);
                return UniqueFd();
            }
            Blocking(fd.get());
            return fd;
        }
        if (errno != EEXIST) {
            VEMO_LOG("Failed to create %s, errno=%m", path);
            return UniqueFd();
        }
    }
    VEMO_LOG("Failed to create %s: the name keeps being taken", path);
    errno = EEXIST;
    return UniqueFd();
}

bool FolderOthersMayWrite(const char *path)
{
    std::string dir = path ? path : "";
    const size_t slash = dir.find_last_of('/');
    if (slash == std::string::npos) dir = ".";
    else dir.resize(slash == 0 ? 1 : slash);
    struct stat st;
    if (stat(dir.c_str(), &st) != 0) return true;
    return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0 || (st.st_uid != 0 && st.st_uid != geteuid());
}

namespace {
constexpr char kDescriptorFolder[] = "/proc/self/fd/";
}

std::string DescriptorPath(int fd) { return kDescriptorFolder + std::to_string(fd); }

std::string ChildDescriptorPath(int fd) { return "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(fd); }

bool IsDescriptorPath(const char *path)
{
    return path && std::strncmp(path, kDescriptorFolder, sizeof kDescriptorFolder - 1) == 0;
}

}  // namespace vemo
