// EAOpenByKind: opens a stream file or a file of the per-file directory.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>
#include <string>
#include "private/vemo_dir_fd.h"
#include "private/vemo_fd.h"
#include "private/vemo_guarded.h"
#include "vemo_ea.h"
#include "vemo_ea_store.h"

namespace {

// The store lies in folders users can write, where a link, a FIFO or a
// second name of another file may stand at any name: the file is opened in
// its folder (reached without a link a user put), never through a link nor
// waiting on a FIFO, and kept only when it is a regular file of one link.
// It is emptied for O_TRUNC only then. The descriptor, or -1 with errno.
int OpenStoreFile(const char *path, int flags)
{
    std::string name;
    const vemo::UniqueFd dir = vemo::DirOpenParent(path, &name);
    if (!dir.valid()) return -1;
    vemo::UniqueFd fd(openat(dir.get(), name.c_str(), (flags & ~O_TRUNC) | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0777));
    struct stat st;
    if (!fd.valid() || fstat(fd.get(), &st) != 0) return -1;
    if (!S_ISREG(st.st_mode) || st.st_nlink != 1) {
        errno = S_ISREG(st.st_mode) ? EMLINK : EINVAL;
        return -1;
    }
    if (!(flags & O_NONBLOCK) && fcntl(fd.get(), F_SETFL, fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK) != 0) return -1;
    if ((flags & O_TRUNC) && ftruncate(fd.get(), 0) != 0) return -1;
    return fd.release();
}

}  // namespace

extern "C" int EAOpenByKind(int kind, const char *szPath, const char *szStream, int flags)
try {
    if (!szPath || !szStream) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        errno = ENOENT;
        return -1;
    }
    char path[vemo::ea::kPathMax];
    if (EAPath(kind, szPath, szStream, path, sizeof path) != 0) return -1;
    if (flags & O_CREAT) {
        char dir[vemo::ea::kPathMax];
        int dirKind = kind == VEMO_EA_KIND_DIR ? VEMO_EA_KIND_DIR : VEMO_EA_KIND_STREAM;
        if (VEMOEADirPath(dirKind, szPath, dir, sizeof dir) != 0) return -1;
        if (VEMOEAMkdir(kind == VEMO_EA_KIND_DIR, dir) != 0) return -1;
    }
    if (kind == VEMO_EA_KIND_DIR) return OpenStoreFile(path, flags);
    int fd = OpenStoreFile(path, flags & ~O_CREAT);
    if (fd >= 0 || errno != ENOENT) return fd;
    VEMOEAUpgrade(szPath, szStream);
    return OpenStoreFile(path, flags);
}
VEMO_GUARD_END(-1)
