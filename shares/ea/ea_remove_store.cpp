// EARemoveStore: deletes a file's per-file directory or its two streams.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "private/vemo_dir_fd.h"
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_ea.h"
#include "vemo_ea_store.h"

namespace {

// The per-file directory, opened in the folder that holds it (no link on
// the way or at its name is followed), emptied through its descriptor and
// removed there.
int RemovePerFileDir(const std::string &dir)
{
    std::string name;
    vemo::UniqueFd parent = vemo::DirOpenParent(dir.c_str(), &name);
    if (!parent.valid()) {
        // Read before the log and error calls, which may change errno. A missing holding folder
        // counts as already removed, while any other failure to reach it returns -1.
        const bool missing = errno == ENOENT;
        if (!missing) VEMO_LOG("%s is not reached without links, %m", dir.c_str());
        VEMO_SET_ERR(VLIBERR_OPEN);
        return missing ? 0 : -1;
    }
    int fd = openat(parent.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    DIR *d = fd >= 0 ? fdopendir(fd) : nullptr;
    if (!d) {
        // After a successful fdopendir the descriptor belongs to d and closedir releases it, so it
        // is closed by hand only when fdopendir failed.
        if (fd >= 0) close(fd);
        VEMO_SET_ERR(VLIBERR_OPEN);
        return 0;
    }
    int rc = 0;
    while (struct dirent *e = readdir(d)) {
        if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
        // With flags 0 a subdirectory is not removed: it sets rc to -1 and the per-file directory
        // stays. The loop still goes on, so the other entries are deleted even when one fails.
        if (unlinkat(dirfd(d), e->d_name, 0) != 0) {
            VEMO_LOG("Fail to remove %s/%s. %m", dir.c_str(), e->d_name);
            rc = -1;
        }
    }
    closedir(d);
    if (rc != 0) return -1;
    if (unlinkat(parent.get(), name.c_str(), AT_REMOVEDIR) != 0) {
        VEMO_SET_ERR(VLIBERR_REMOVE);
        return -1;
    }
    return 0;
}

// 0 removed or not there, -1 failed.
int RemoveStream(const char *szPath, const char *szStream)
{
    char path[vemo::ea::kPathMax];
    if (EAPath(VEMO_EA_KIND_STREAM, szPath, szStream, path, sizeof path) != 0 ||
        (vemo::ea::RemoveInFolder(path, false) != 0 && errno != ENOTDIR)) {
        VEMO_LOG("Fail to remove %s. %m", path);
        VEMO_SET_ERR(VLIBERR_REMOVE);
        return -1;
    }
    return 0;
}

}  // namespace

// For VEMO_EA_KIND_DIR, dir is this file's own folder and goes with all its entries. For a stream
// it is the store directory, shared with the other files of the same folder, so just this file's
// own streams are deleted from it.
extern "C" int EARemoveStore(int kind, const char *szPath)
try {
    char dir[vemo::ea::kPathMax];
    if (!szPath || VEMOEADirPath(kind, szPath, dir, sizeof dir) != 0) return -1;
    if (!vemo::ea::LExists(dir)) {
        VEMOEARemoveEmptyDir(dir);
        return 0;
    }
    if (kind == VEMO_EA_KIND_DIR) {
        if (RemovePerFileDir(dir) != 0) return -1;
    } else {
        int rc = RemoveStream(szPath, VEMO_EA_RESOURCE_NAME);
        // Tried even when the resource stream could not be removed, so one failure does not leave
        // both behind. With g_keepEAStream set the attribute stream stays and that is no error.
        if (!vemo::ea::g_keepEAStream && RemoveStream(szPath, VEMO_EA_STREAM_NAME) != 0) rc = -1;
        if (rc != 0) return -1;
    }
    VEMOEARemoveEmptyDir(dir);
    return 0;
}
VEMO_GUARD_END(-1)
