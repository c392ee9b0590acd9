// EARenameAdouble: the rename of a store on FAT and NTFS volumes.
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "private/vemo_guarded.h"
#include "vemo_ea.h"
#include "vemo_ea_store.h"
#include "vemo_index.h"

namespace {

// Works by best effort: any failing step ends it quietly. Without an old companion nothing is
// touched, neither a companion at the new name nor the per-file directories.
void MoveCompanion(const char *szOldPath, const char *szNewPath)
{
    char oldAd[vemo::ea::kPathMax], newAd[vemo::ea::kPathMax];
    struct stat oldSt, newSt;
    if (VEMOEAAdPath(szOldPath, oldAd, sizeof oldAd) != 0 || lstat(oldAd, &oldSt) != 0) return;
    if (VEMOEAAdPath(szNewPath, newAd, sizeof newAd) != 0) return;
    // The same device and inode means both names reach one file, as when they differ only in case;
    // unlinking it would destroy the companion about to be renamed.
    if (lstat(newAd, &newSt) == 0 && (oldSt.st_dev != newSt.st_dev || oldSt.st_ino != newSt.st_ino) &&
        unlink(newAd) != 0)
        return;
    if (rename(oldAd, newAd) != 0) return;
    EARenameStream(VEMO_EA_KIND_DIR, szOldPath, szNewPath, nullptr);
}

}  // namespace

extern "C" int EARenameAdouble(const char *szOldPath, const char *szNewPath, const int *pNotice)
{
    return vemo::Guarded(-1, [&]() -> int {
        if (!szOldPath || !szNewPath) {
            VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
            return -1;
        }
        MoveCompanion(szOldPath, szNewPath);
        // MoveCompanion reports nothing, so the notices go out and 0 is returned even if no
        // companion was moved.
        vemo::ea::SendIndexNotices(pNotice, VEMO_MEDIA_FILE_RENAME, VEMO_FINDEX_RENAME, szNewPath, szOldPath);
        return 0;
    });
}
