// EARenameAdouble: the rename of a store on FAT and NTFS volumes.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "private/vemo_dir_fd.h"
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_ea.h"
#include "vemo_ea_store.h"
#include "vemo_index.h"

namespace {

// The "._" companion moves with its file, each name reached through the
// folder that holds it (no link on the way is followed; one at a name is
// moved or removed itself).
void MoveCompanion(const char *szOldPath, const char *szNewPath)
{
    char oldAd[vemo::ea::kPathMax], newAd[vemo::ea::kPathMax];
    if (VEMOEAAdPath(szOldPath, oldAd, sizeof oldAd) != 0 || VEMOEAAdPath(szNewPath, newAd, sizeof newAd) != 0) return;
    std::string oldName, newName;
    vemo::UniqueFd oldDir = vemo::DirOpenParent(oldAd, &oldName);
    struct stat oldSt, newSt;
    if (!oldDir.valid() || fstatat(oldDir.get(), oldName.c_str(), &oldSt, AT_SYMLINK_NOFOLLOW) != 0) {
        if (!oldDir.valid() && errno != ENOENT) VEMO_LOG("%s is not reached without links, %m", oldAd);
        return;
    }
    vemo::UniqueFd newDir = vemo::DirOpenParent(newAd, &newName);
    if (!newDir.valid()) {
        VEMO_LOG("%s is not reached without links, %m", newAd);
        return;
    }
    if (fstatat(newDir.get(), newName.c_str(), &newSt, AT_SYMLINK_NOFOLLOW) == 0 &&
        (oldSt.st_dev != newSt.st_dev || oldSt.st_ino != newSt.st_ino) &&
        unlinkat(newDir.get(), newName.c_str(), 0) != 0)
        return;
    if (renameat(oldDir.get(), oldName.c_str(), newDir.get(), newName.c_str()) != 0) return;
    EARenameStream(VEMO_EA_KIND_DIR, szOldPath, szNewPath, nullptr);
}

}  // namespace

extern "C" int EARenameAdouble(const char *szOldPath, const char *szNewPath, const int *pNotice)
try {
    if (!szOldPath || !szNewPath) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    MoveCompanion(szOldPath, szNewPath);
    vemo::ea::SendIndexNotices(pNotice, VEMO_MEDIA_FILE_RENAME, VEMO_FINDEX_RENAME, szNewPath, szOldPath);
    return 0;
}
VEMO_GUARD_END(-1)
