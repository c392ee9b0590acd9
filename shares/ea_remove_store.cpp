// EARemoveStore: deletes a file's per-file directory or its two streams.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include "private/vemo_guarded.h"
#include "vemo_ea.h"
#include "vemo_ea_store.h"

namespace {

// Deletes only direct entries, without recursion: a subdirectory makes unlinkat fail, and the
// directory is then kept and -1 returned. The loop goes on after a failure, so the other entries
// are still removed.
int RemovePerFileDir(const std::string &dir)
{
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    DIR *d = fd >= 0 ? fdopendir(fd) : nullptr;
    if (!d) {
        // On success fdopendir owns the descriptor and closedir closes it; only when fdopendir
        // failed must it be closed by hand.
        if (fd >= 0) close(fd);
        VEMO_SET_ERR(VLIBERR_OPEN);
        return 0;
    }
    int rc = 0;
    while (struct dirent *e = readdir(d)) {
        if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
        if (unlinkat(dirfd(d), e->d_name, 0) != 0) {
            VEMO_LOG("Fail to remove %s/%s. %m", dir.c_str(), e->d_name);
            rc = -1;
        }
    }
    closedir(d);
    if (rc != 0) return -1;
    if (rmdir(dir.c_str()) != 0) {
        VEMO_SET_ERR(VLIBERR_REMOVE);
        return -1;
    }
    return 0;
}

// 0 removed or not there, -1 failed.
int RemoveStream(const char *szPath, const char *szStream)
{
    char path[vemo::ea::kPathMax];
    // ENOENT and ENOTDIR both mean there is no such stream, so neither is a failure.
    if (EAPath(VEMO_EA_KIND_STREAM, szPath, szStream, path, sizeof path) != 0 ||
        (unlink(path) != 0 && errno != ENOENT && errno != ENOTDIR)) {
        VEMO_SET_ERR(VLIBERR_REMOVE);
        return -1;
    }
    return 0;
}

}  // namespace

extern "C" int EARemoveStore(int kind, const char *szPath)
{
    return vemo::Guarded(-1, [&]() -> int {
        char dir[vemo::ea::kPathMax];
        if (!szPath || VEMOEADirPath(kind, szPath, dir, sizeof dir) != 0) return -1;
        if (!vemo::ea::LExists(dir)) {
            // The store directory may still be there and empty. VEMOEARemoveEmptyDir cuts the path
            // after the store directory's name, so a per-file path will do.
            VEMOEARemoveEmptyDir(dir);
            return 0;
        }
        if (kind == VEMO_EA_KIND_DIR) {
            if (RemovePerFileDir(dir) != 0) return -1;
        } else {
            int rc = RemoveStream(szPath, VEMO_EA_RESOURCE_NAME);
            // VEMOEARemoveKeepEAStream sets this flag around its call to keep the attribute
            // stream; the resource stream is removed regardless.
            if (!vemo::ea::g_keepEAStream && RemoveStream(szPath, VEMO_EA_STREAM_NAME) != 0) rc = -1;
            if (rc != 0) return -1;
        }
        // The result is ignored on purpose: a store directory that still holds other entries gives
        // -1 and simply stays.
        VEMOEARemoveEmptyDir(dir);
        return 0;
    });
}
