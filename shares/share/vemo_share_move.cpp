// VEMOShareMove: moves share data to another volume through its "@tmp".
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "private/vemo_dir_fd.h"
#include "private/vemo_fd.h"
#include "private/vemo_fixed_file.h"
#include "private/vemo_guarded.h"
#include "private/vemo_run.h"
#include "vemo_copy.h"
#include "vemo_ea.h"
#include "vemo_share.h"
#include "vemo_share_move.h"
#include "vemo_volume.h"
#include "vlibc_error.h"

namespace {

// The staging places of a new path: <volume root>/@tmp and the staged copy.
struct Staging {
    // For "/volume2/photo" with the root "/volume2" this is "/volume2/@tmp".
    std::string folder;
    // In the same example "/volume2/@tmp/photo": on the target volume already, so the last step
    // can be a rename.
    std::string copy;
};

// Must run before the helpers that build strings from these paths, because it is what rejects
// null.
bool PathsOk(const char *szOldPath, const char *szNewPath)
{
    if (!szOldPath || !szNewPath) {
        VEMO_LOG("Parameters error.");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return false;
    }
    // Only the prefix is compared, so "/volume1/web" and "/volumeUSB1/web" both pass.
    if (strncmp(szOldPath, "/volume", 7) != 0 || strncmp(szNewPath, "/volume", 7) != 0) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return false;
    }
    // Data moved into a folder of its own, or onto a folder that holds it,
    // would be removed with the folder it left.
    if (vemo::sharemove::Nested(szOldPath, szNewPath)) {
        VEMO_LOG("Bad parameters: [%s] and [%s] lie one inside the other", szOldPath, szNewPath);
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return false;
    }
    return true;
}

// Derives the staging places from the new path alone, so the copy, place and clean steps find the
// same folder without passing it along.
bool StagingOf(const char *szNewPath, Staging *out)
{
    // Trailing slashes go first; otherwise "/volume2/photo/" would have an empty last component.
    std::string path(szNewPath);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    VOLUME_PATH vol{};
    size_t slash = path.rfind('/');
    // The volume root is refused as well, since a share must be a folder below it.
    if (volume_path_parse(path.c_str(), &vol) != 0 || slash == std::string::npos || slash + 1 >= path.size() ||
        path == vol.szRoot) {
        VEMO_LOG("Bad parameters: %s", szNewPath);
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return false;
    }
    out->folder = std::string(vol.szRoot) + "/@tmp";
    out->copy = out->folder + "/" + path.substr(slash + 1);
    return true;
}

bool VolumeWritable(const char *szPath)
{
    VEMOVOLINFOLIST info{};
    if (volume_mount_vol_info_get(szPath, &info) != 0) {
        VEMO_LOG("Failed to get volume info = %s, vemoerr=[0x%04X]", szPath, VLIBCErrorStateCode());
        VEMO_SET_ERR(VLIBERR_NO_VOLUME);
        return false;
    }
    if (!info.usable) {
        VEMO_LOG("%s is crashed", szPath);
        VEMO_SET_ERR(VLIBERR_READ_ONLY_FS);
        return false;
    }
    return true;
}

// Fills the staged copy and leaves the source alone, so a failure here loses no data of the share.
int CopyToTmp(const char *szOldPath, const char *szNewPath, const VEMO_COPY_OPTION *pOption)
{
    Staging st;
    // The order matters: PathsOk rejects null paths before StagingOf reads the new one.
    if (!PathsOk(szOldPath, szNewPath) || !StagingOf(szNewPath, &st) || !VolumeWritable(szNewPath)) return -1;
    if (VEMOShareSetDestFolder(st.folder.c_str(), 1, 0777) != 0) {
        VEMO_LOG("Failed to mkdir = %s, vemoerr=[0x%04X]", st.folder.c_str(), VLIBCErrorStateCode());
        VEMO_SET_ERR(VLIBERR_MKDIR);
        return -1;
    }
    // Leftovers of an earlier attempt under the same name would otherwise mix with the new copy.
    if (SHAREIRemoveDir(st.copy.c_str(), 0) < 0) {
        VEMO_LOG("Failed to clean share at path : %s, vemoerr=[0x%04X]", st.copy.c_str(), VLIBCErrorStateCode());
        VEMO_SET_ERR(VLIBERR_REMOVE);
        return -1;
    }
    if (vemo::sharemove::CopyWhole(szOldPath, st.copy.c_str(), pOption, true) != 0) {
        // Kept for the log line, because the cleanup that follows may change the error state.
        int code = VLIBCErrorStateCode();
        SHAREIRemoveDir(st.copy.c_str(), 0);
        VEMO_LOG("Failed to copy share to other volume:%s, szDestPath:%s, vemoerr=[0x%04X]", szOldPath, st.copy.c_str(),
                 code);
        VEMO_SET_ERR(VLIBERR_COPY);
        return -1;
    }
    return 0;
}

// Expects a path without a trailing slash: "/volume1/@database/mysql" matches, "/volume1/mysql"
// does not.
bool IsDatabaseFolder(const std::string &newPath)
{
    size_t slash = newPath.rfind('/');
    return newPath.substr(slash + 1) == "mysql" && newPath.find("@database") != std::string::npos;
}

// The source is removed only after PlaceStaged has succeeded; until then it remains the complete
// copy.
int MoveFromTmp(const char *szOldPath, const char *szNewPath)
{
    bool placed = false;
    if (vemo::sharemove::PlaceStaged(szOldPath, szNewPath, &placed) != 0) return -1;
    vemo::sharemove::RemoveMovedSource(szOldPath, szNewPath);
    return 0;
}

// Removes only the staged copy, not the "@tmp" folder around it. A removal that fails is logged
// and still returns 0.
int CleanTmp(const char *szNewPath)
{
    Staging st;
    if (!szNewPath) {
        VEMO_LOG("Parameters error.");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    if (!StagingOf(szNewPath, &st)) return -1;
    if (SHAREIRemoveDir(st.copy.c_str(), 0) < 0)
        VEMO_LOG("Failed to remove the dir which path =%s and type = [0]", st.copy.c_str());
    return 0;
}

// Copies straight to the new path without staging, then moves the old folder aside and removes it.
int CopyDirect(const char *szOldPath, const char *szNewPath, const VEMO_COPY_OPTION *pOption)
{
    if (!PathsOk(szOldPath, szNewPath) || !VolumeWritable(szNewPath)) return -1;
    // A folder copied onto itself is in place already, and must stay.
    if (vemo::sharemove::SamePlace(szOldPath, szNewPath)) return 0;
    // Must be read before the copy, which may create the folder. A failed copy is removed only if
    // the folder was not there before, so earlier contents are not deleted with it.
    bool existed = VEMOShareCheckFolderState(szNewPath) == 1;
    if (vemo::sharemove::CopyWhole(szOldPath, szNewPath, pOption, true) != 0) {
        int code = VLIBCErrorStateCode();
        // A copy that did not complete is not left as the new folder.
        if (!existed) SHAREIRemoveDir(szNewPath, 0);
        VEMO_LOG("Failed to copy share to other volume:%s, szDestPath:%s, vemoerr=[0x%04X]", szOldPath, szNewPath,
                 code);
        VEMO_SET_ERR(VLIBERR_COPY);
        return -1;
    }
    vemo::sharemove::LogSkippedEntries(szOldPath);
    char staged[4096] = "";
    // The data is at its new place by now, so a source that cannot be moved or removed is logged
    // and the call still succeeds.
    if (VEMOShareMove2Tmp(szOldPath, staged, sizeof staged) != 0) {
        VEMO_LOG("Move %s to @tmp failed. vemoerr=0x%04x", szOldPath, VLIBCErrorStateCode());
    } else if (SHAREIRemoveDir(staged, 0) < 0) {
        VEMO_LOG("Failed to remove the dir which path=%s and type = [0]", staged);
    }
    return 0;
}

}  // namespace

namespace vemo::sharemove {

// Clears the target, renames the staged copy onto it, then carries over extended attributes, mode
// and ACL. The flag turns true once the rename is confirmed, so a caller can tell a later failure
// from one that left nothing in place.
int PlaceStaged(const char *szOldPath, const char *szNewPath, bool *placed)
{
    *placed = false;
    Staging st;
    if (!PathsOk(szOldPath, szNewPath) || !StagingOf(szNewPath, &st)) return -1;
    std::string newPath(szNewPath);
    while (newPath.size() > 1 && newPath.back() == '/') newPath.pop_back();
    // A rename cannot replace a directory that still has entries, so the old target has to go
    // first.
    if (SHAREIRemoveDir(newPath.c_str(), 0) < 0) {
        VEMO_LOG("Failed to clean share at path : %s, vemoerr=[0x%04X]", newPath.c_str(), VLIBCErrorStateCode());
        VEMO_SET_ERR(VLIBERR_REMOVE);
        return -1;
    }
    bool database = IsDatabaseFolder(newPath);
    if (database) {
        std::string parent = newPath.substr(0, newPath.rfind('/'));
        struct stat pst;
        // The rename needs its parent directory. For "/volume1/@database/mysql" that is
        // "/volume1/@database", created when missing; anything there that is not a directory is
        // removed first.
        if (!(vemo::EntryStat(parent.c_str(), &pst) == 0 && S_ISDIR(pst.st_mode))) {
            vemo::EntryRemove(parent.c_str());
            if (!vemo::DirMakePath(parent.c_str(), 0700, false).valid()) {
                int err = errno;
                VEMO_LOG("Failed to mkdir : %s , reason=%m", parent.c_str());
                VEMO_SET_ERR(err == ENOSPC ? VLIBERR_NO_SPACE : VLIBERR_MKDIR);
                VEMO_LOG("Failed to clean share at path : %s, vemoerr=[0x%04X]", parent.c_str(), VLIBCErrorStateCode());
                VEMO_SET_ERR(VLIBERR_REMOVE);
                return -1;
            }
        }
    }
    // The staged copy moves on descriptors of the folders on either side,
    // and its mode and ACL go to the folder that was moved, opened again at
    // its new name: never to what someone put there meanwhile.
    vemo::UniqueFd moved;
    // Negative means the rename failed, 0 that the moved folder is open in moved, and positive
    // that the rename happened but the new name no longer leads to that folder.
    int renamed = vemo::RenameAndOpen(st.copy.c_str(), newPath.c_str(), O_RDONLY | O_DIRECTORY, &moved);
    // Saved at once, since the attribute rename below may overwrite errno before it is logged.
    const int movedErr = errno;
    if (renamed < 0) {
        VEMO_LOG("Failed to change share to other volume:%s, szDestPath:%s, errno=%d/%m", st.copy.c_str(),
                 newPath.c_str(), errno);
        // The staged copy is dropped, but the source has not been touched and the move can be
        // started again from it.
        SHAREIRemoveDir(st.copy.c_str(), 0);
        VEMO_SET_ERR(VLIBERR_MOVE_DATA);
        return -1;
    }
    if (renamed == 0) *placed = true;
    // Runs for a positive result too, because the data did leave its staged name.
    if (VEMOEARename(st.copy.c_str(), newPath.c_str(), -1, nullptr) < 0) return -1;
    if (renamed > 0) {
        VEMO_LOG("%s was replaced after the move, errno=%d", newPath.c_str(), movedErr);
        VEMO_SET_ERR(VLIBERR_MOVE_DATA);
        return -1;
    }
    if (database) {
        // A database folder is open to its owner only and gets no ACL from the source.
        fchmod(moved.get(), 0700);
    } else {
        fchmod(moved.get(), 0777);
        // Reads the ACL from the old path, so the source must still exist here; this is why it is
        // removed only afterwards.
        if (vemo::RunCommand({VEMO_COPY_ACL_TOOL, "-copy", szOldPath, vemo::ChildDescriptorPath(moved.get())}) < 0)
            VEMO_LOG("Failed to copy ACL from [%s] to [%s]", szOldPath, newPath.c_str());
    }
    VEMO_LOG_PRI(LOG_DEBUG, "[%s][%s]", szOldPath, newPath.c_str());
    return 0;
}

// Returns nothing: a source that stays behind is logged and does not turn a finished move into a
// failure.
void RemoveMovedSource(const char *szOldPath, const char *szNewPath)
{
    std::string newPath(szNewPath);
    while (newPath.size() > 1 && newPath.back() == '/') newPath.pop_back();
    // If both paths are the same, the old path now holds the data just placed. "/volume1/web" and
    // "/volume1/web/" compare equal after the trim, and removing the source would delete the
    // share.
    if (strcmp(szOldPath, newPath.c_str()) == 0) return;
    LogSkippedEntries(szOldPath);
    if (SHAREIRemoveDir(szOldPath, 0) < 0) VEMO_LOG("Failed to remove the dir which path=%s and type=[0]", szOldPath);
}

}  // namespace vemo::sharemove

// The copy and place steps can be called one at a time or together. Called singly, the copy must
// come first, because placing clears the target before it renames the staged copy.
extern "C" int VEMOShareMove(const char *szOldPath, const char *szNewPath, int step, const VEMO_COPY_OPTION *pOption)
try {
    switch (step) {
    case VEMO_SHARE_MOVE_TO_TMP:
        return CopyToTmp(szOldPath, szNewPath, pOption);
    case VEMO_SHARE_MOVE_FROM_TMP:
        return MoveFromTmp(szOldPath, szNewPath);
    case VEMO_SHARE_MOVE_BOTH:
        if (CopyToTmp(szOldPath, szNewPath, pOption) != 0) {
            // The copy step may have failed because a path was null, so both are replaced by ""
            // for the log.
            VEMO_LOG("Failed to Copy share's data to @tmp: oldpath = %s , newpath = %s, errno=0x%X\n",
                     szOldPath ? szOldPath : "", szNewPath ? szNewPath : "", VLIBCErrorStateCode());
            return -1;
        }
        if (MoveFromTmp(szOldPath, szNewPath) != 0) {
            // CleanTmp may set an error of its own, so the code of the failed move is kept and put
            // back after it.
            int code = VLIBCErrorStateCode();
            VEMO_LOG("Failed to move share's data from @tmp: oldpath = %s , newpath = %s, errno=0x%X\n", szOldPath,
                     szNewPath, code);
            CleanTmp(szNewPath);
            VLIBCErrorStateSetCode(code);
            return -1;
        }
        return 0;
    case VEMO_SHARE_MOVE_CLEAN:
        // Needs only the new path; the old one may be null for this step.
        return CleanTmp(szNewPath);
    case VEMO_SHARE_MOVE_DIRECT:
        return CopyDirect(szOldPath, szNewPath, pOption);
    default:
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
}
VEMO_GUARD_END(-1)
