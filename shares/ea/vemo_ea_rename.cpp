// VEMOEARename: moves a file's store to its new name.
#include "private/vemo_guarded.h"
#include "vemo_ea.h"
#include "vemo_ea_store.h"
#include "vemo_fs_info.h"
#include "vemo_index.h"

// Chooses the way to rename by file system type. FAT and NTFS go entirely to EARenameAdouble,
// which sends its own notices; other types move two streams and the per-file directory with
// EARenameStream and send the notices here.
extern "C" int VEMOEARename(const char *szOldPath, const char *szNewPath, int fsType, const int *pNotice)
try {
    if (!szOldPath || !szNewPath) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    if (fsType == -1 && (fsType = VEMOGetFSType(szNewPath, 1)) == -1) {
        VEMO_LOG("Fail to detect FileSystem type. Need ABSOLUTE PATH.");
        VEMO_SET_ERR(VLIBERR_STEP_FAILED);
        return -1;
    }
    if (fsType == FS_TYPE_VFAT || fsType == FS_TYPE_NTFS) return EARenameAdouble(szOldPath, szNewPath, pNotice);
    // All three moves are tried whatever the others return, and each failure adds -1. Two failures
    // give -2, so test for a negative result, not for -1.
    int rc = EARenameStream(VEMO_EA_KIND_STREAM, szOldPath, szNewPath, VEMO_EA_RESOURCE_NAME) +
             EARenameStream(VEMO_EA_KIND_STREAM, szOldPath, szNewPath, VEMO_EA_STREAM_NAME) +
             EARenameStream(VEMO_EA_KIND_DIR, szOldPath, szNewPath, nullptr);
    vemo::ea::SendIndexNotices(pNotice, VEMO_MEDIA_FILE_RENAME, VEMO_FINDEX_RENAME, szNewPath, szOldPath);
    VEMOEAFileArchiveSet(szNewPath);
    return rc;
}
VEMO_GUARD_END(-1)
