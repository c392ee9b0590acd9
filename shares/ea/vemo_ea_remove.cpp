// VEMOEARemove: deletes the store of a removed file.
#include <errno.h>
#include <limits.h>
#include <unistd.h>

#include "private/vemo_dir_fd.h"
#include "private/vemo_guarded.h"
#include "vemo_ea.h"
#include "vemo_ea_store.h"
#include "vemo_fs_info.h"
#include "vemo_index.h"

namespace {

// The kind of the file system holding the path's directory; -1 logged.
int KindOfDirectory(const std::string &path)
{
    // Cuts the last component off: "/a/b" gives "/a", while "/a" has its slash at 0 and gives "/"
    // rather than an empty string.
    size_t slash = path.rfind('/');
    if (slash != std::string::npos) {
        std::string dir = slash == 0 ? "/" : path.substr(0, slash);
        return VEMOGetFSType(dir.c_str(), 1);
    }
    if (!vemo::ea::LExists(path)) return VEMOGetFSType(path.c_str(), 1);
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) {
        VEMO_LOG("Fail to getcwd. %m");
        // Kept apart from -1 so that VEMOEARemove returns at once for this case, without setting
        // VLIBERR_STEP_FAILED.
        return -2;
    }
    return VEMOGetFSType(cwd, 1);
}

}  // namespace

extern "C" int VEMOEARemove(const char *szPath, int fsType, const int *pNotice)
try {
    if (!szPath) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    if (fsType == -1) {
        fsType = KindOfDirectory(szPath);
        if (fsType == -2) return -1;
        if (fsType == -1) {
            VEMO_SET_ERR(VLIBERR_STEP_FAILED);
            return -1;
        }
    }
    int rc = 0;
    if (fsType == FS_TYPE_VFAT || fsType == FS_TYPE_NTFS) {
        char ad[vemo::ea::kPathMax];
        if (VEMOEAAdPath(szPath, ad, sizeof ad) != 0) {
            // A companion path that is too long does not count as a failure; any other path error
            // does. The notices below go out either way.
            if (VLIBCErrorStateCode() != VLIBERR_NAME_TOO_LONG) rc = -1;
        } else if (vemo::EntryRemove(ad) == 0) {
            // Reached only once the companion is gone, and its result does not change rc. With no
            // companion (ENOENT) the per-file directory is left alone and rc stays 0.
            EARemoveStore(VEMO_EA_KIND_DIR, szPath);
        } else if (errno != ENOENT) {
            VEMO_SET_ERR(VLIBERR_REMOVE);
            rc = -1;
        }
        vemo::ea::SendIndexNotices(pNotice, VEMO_MEDIA_FOLDER_DELETE, VEMO_FINDEX_MOVE_OUT, szPath, nullptr);
        return rc;
    }
    if (fsType == FS_TYPE_HFSPLUS) {
        // The attributes live in the file system.
        vemo::ea::SendIndexNotices(pNotice, VEMO_MEDIA_FOLDER_DELETE, VEMO_FINDEX_MOVE_OUT, szPath, nullptr);
        return 0;
    }
    // The second call runs even if the first failed. Each one ends by trying to remove the store
    // directory if it is empty, so the second can take it once both parts are gone.
    if (EARemoveStore(VEMO_EA_KIND_DIR, szPath) != 0) rc = -1;
    if (EARemoveStore(VEMO_EA_KIND_STREAM, szPath) != 0) rc = -1;
    vemo::ea::SendIndexNotices(pNotice, VEMO_MEDIA_FOLDER_DELETE, VEMO_FINDEX_MOVE_OUT, szPath, nullptr);
    VEMOEAFileArchiveSet(szPath);
    return rc;
}
VEMO_GUARD_END(-1)
