// A regular file opened without following a link at its name.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "private/vemo_file.h"

namespace vemo {

// Opens an existing regular file, refusing a link as the last part of its name. The type is
// checked on the open descriptor, so a later rename cannot change the answer.
UniqueFd OpenRegularNoFollowAt(int dirFd, const char *name, int flags, struct stat *st)
{
    // O_NONBLOCK keeps a FIFO from stalling the open; it is cleared below unless the caller asked
    // for it.
    UniqueFd fd(openat(dirFd, name, (flags & ~O_CREAT) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) return fd;
    struct stat seen;
    if (fstat(fd.get(), &seen) != 0) return UniqueFd();
    if (!S_ISREG(seen.st_mode)) {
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

UniqueFd OpenRegularNoFollow(const char *path, int flags, struct stat *st)
{
    return OpenRegularNoFollowAt(AT_FDCWD, path, flags, st);
}

}  // namespace vemo
