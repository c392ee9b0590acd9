// VEMOCopyDirToExternal: moves a folder to another volume through the
// "@tmp" folder beside its destination.
#include <fcntl.h>
#include <sys/stat.h>

#include <string>

#include "private/vemo_dir_fd.h"
#include "private/vemo_fd.h"
#include "private/vemo_guarded.h"
#include "vemo_copy.h"
#include "vemo_share.h"
#include "vemo_share_move.h"
#include "vlibc_error.h"

// Copies a folder into "@tmp" beside its destination, then swaps the copy in with a rename, so the
// old destination stays untouched until the whole copy has succeeded. The source is removed last,
// and only when blKeepSource is 0. Each step runs only if the one before it succeeded. A failure
// returns -1 with the error state set, and the source is still whole at that point.
extern "C" int VEMOCopyDirToExternal(const char *szSource, const char *szTarget, int blKeepSource,
                                     const VEMO_COPY_OPTION *pOption)
try {
    if (!szSource || !szTarget || !*szSource || !*szTarget) {
        VEMO_LOG("Parameters error.");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    // Trailing slashes would leave the last component empty. "/volume2/photo/" becomes
    // "/volume2/photo", with the last slash at index 8.
    std::string target(szTarget);
    while (target.size() > 1 && target.back() == '/') target.pop_back();
    // A target without a slash has no parent to stage in, and "/" has no name after its slash;
    // both are refused below.
    size_t slash = target.rfind('/');
    // A folder inside the other would be removed with the source.
    if (slash == std::string::npos || slash + 1 >= target.size() || vemo::sharemove::Nested(szSource, target.c_str())) {
        VEMO_LOG("Parameters error.");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    // A folder that is its own destination is in place already.
    if (vemo::sharemove::SamePlace(szSource, target.c_str())) return 0;
    // For "/volume2/photo" this gives "/volume2/@tmp" and the staged copy "/volume2/@tmp/photo". A
    // target directly under the root has its slash at 0, and the empty parent gives "/@tmp".
    std::string staging = (slash == 0 ? std::string() : target.substr(0, slash)) + "/@tmp";
    std::string staged = staging + "/" + target.substr(slash + 1);
    vemo::UniqueFd moved;

    if (VEMOShareSetDestFolder(staging.c_str(), 0, 0777) != 0) {
        VEMO_LOG("Failed to mkdir = %s, vemoerr=[0x%04X]", staging.c_str(), VLIBCErrorStateCode());
        VEMO_SET_ERR(VLIBERR_MKDIR);
    } else if (SHAREIRemoveDir(staged.c_str(), 0) < 0) {
        VEMO_LOG("Failed to clean share at path : %s, vemoerr=[0x%04X]", staged.c_str(), VLIBCErrorStateCode());
        VEMO_SET_ERR(VLIBERR_REMOVE);
    } else if (vemo::sharemove::CopyWhole(szSource, staged.c_str(), pOption, pOption && pOption->copyAcl) != 0) {
        // Taken before the cleanup, which may set a code of its own, so that the log shows why the
        // copy failed.
        int code = VLIBCErrorStateCode();
        SHAREIRemoveDir(staged.c_str(), 0);
        VEMO_LOG("Failed to copy share to other volume:%s, szDestPath:%s, vemoerr=[0x%04X]", szSource, staged.c_str(),
                 code);
        VEMO_SET_ERR(VLIBERR_COPY);
    } else {
        // Only now, with a complete staged copy, is the old destination removed to free its name
        // for the rename.
        if (SHAREIRemoveDir(target.c_str(), 0) < 0) {
            VEMO_LOG("Failed to clean share at path : %s, vemoerr=[0x%04X]", target.c_str(), VLIBCErrorStateCode());
            VEMO_SET_ERR(VLIBERR_REMOVE);
        } else if (vemo::RenameAndOpen(staged.c_str(), target.c_str(), O_RDONLY | O_DIRECTORY, &moved) != 0) {
            // Moved on descriptors of the two folders (the staged copy
            // lies beside its destination): a link put at the target is
            // replaced or refused, never moved into.
            VEMO_LOG("Failed to change share to other volume:%s, szDestPath:%s, errno=%d/%m", staged.c_str(),
                     target.c_str(), errno);
            VEMO_SET_ERR(VLIBERR_MOVE_DATA);
        } else {
            // Set through the descriptor of the folder that was moved, so the mode does not depend
            // on what the path names by now.
            fchmod(moved.get(), 0777);
            moved.reset();
            // The new folder is in place, so a source that cannot be removed is only logged and
            // the call still returns 0.
            if (!blKeepSource) {
                vemo::sharemove::LogSkippedEntries(szSource);
                if (SHAREIRemoveDir(szSource, 0) < 0)
                    VEMO_LOG("Failed to remove the dir which path =%s and type = [0]", szSource);
            }
            return 0;
        }
        // The code is saved and put back around the cleanup, so the caller sees the failed removal
        // or rename and not the outcome of removing the staged copy.
        int code = VLIBCErrorStateCode();
        if (SHAREIRemoveDir(staged.c_str(), 0) < 0)
            VEMO_LOG("Failed to remove the dir which path = %s and type = [0]", staged.c_str());
        VLIBCErrorStateSetCode(code);
        VEMO_LOG("Failed to move share's data from @tmp: oldpath = %s , newpath = %s, errno=0x%X\n", szSource,
                 target.c_str(), code);
        return -1;
    }
    // Reached when preparing "@tmp", clearing an old staged copy or the copy itself failed; the
    // old destination has not been touched.
    VEMO_LOG("Failed to Copy share's data to @tmp: oldpath = %s , newpath = %s, errno=0x%X\n", szSource, target.c_str(),
             VLIBCErrorStateCode());
    return -1;
}
VEMO_GUARD_END(-1)
