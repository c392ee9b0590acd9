// ShareCreate: makes a new share's folder and stores the share.
#include <sys/stat.h>

#include <cstddef>

#include "platform/share_folder_perm.h"
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "private/vemo_run.h"
#include "vemo_share_enc.h"
#include "vemo_share_key.h"
#include "vemo_share_set.h"
#include "vlibc_error.h"

namespace {

// Makes a folder with mode 0777, removing a non-directory in its way
// (`rmFlag` "-f" or "-Rf"). False with 0x0B00.
bool MakeShareFolder(const char *szPath, const char *rmFlag)
{
    // The exit status of rm is not looked at, since mkdir decides: "-f" leaves a directory in
    // place and mkdir then fails on it, while "-Rf" clears a whole tree.
    vemo::RunCommand({"/bin/rm", rmFlag, szPath});
    if (mkdir(szPath, 0777) != 0) {
        VEMO_LOG("Failed to mkdir , path=%s\n", szPath);
        VEMO_SET_ERR(VLIBERR_WRITE);
        return false;
    }
    return true;
}

}  // namespace

// The record is stored last, so a folder that cannot be made leaves no share in the database.
extern "C" int ShareCreate(VEMO_SHARE_DB *pShareDb, VEMOSHARE *pShare)
{
    return vemo::Guarded(-1, [&]() -> int {
        if (!VEMO_ARG_OK(NULL != pShareDb && NULL != pShare, 0)) return -1;
        vemo::ShareKey key;
        if (!vemo::ShareKeyMake(pShare->szName, key, VEMO_HERE)) return -1;
        if (VEMOShareDBCheckExists(pShareDb, key.sz, key.len, nullptr, 0) == 1) {
            VEMO_LOG("Share named %s exised", pShare->szName);
            VEMO_SET_ERR(VLIBERR_SHARE_EXISTS);
            return -1;
        }
        bool readOnly = false;
        // A read-only volume is accepted only for a folder that already exists: state 1 then skips
        // the permission and encryption steps and goes straight to storing the record, while state
        // 0 ends in -1. Other volume errors end the call here.
        if (ShareSetVolumeCheck(pShare->szPath) != 1) {
            if (VLIBCErrorStateCode() != VLIBERR_READ_ONLY_FS) return -1;
            readOnly = true;
        }
        const int state = VEMOShareCheckFolderState(pShare->szPath);
        if (state < 0) return -1;
        // State 0 also covers a plain file at the path, which MakeShareFolder removes first.
        if (state == 0) {
            if (readOnly) return -1;
            if (!MakeShareFolder(pShare->szPath, "-f")) return -1;
        }
        if (!(state == 1 && readOnly)) {
            // The fallback when ShareFolderPermSet gives 0 or less; unlike the mode passed to
            // mkdir, chmod's 0777 is not cut by the umask.
            if (vemo::platform::ShareFolderPermSet(pShare->szPath, -1, 2) <= 0) chmod(pShare->szPath, 0777);
            if (pShare->status & VEMO_SHARE_STATUS_ENCRYPTED) {
                // A failure here is only logged, but without the encrypted path below the share is
                // not stored.
                if (ShareWriteBioCheck(pShare->szPath) != 0)
                    VEMO_LOG("Failed to Check and Set write bio of share[%s]", pShare->szName);
                VEMO_SHARE_ENC_REQUEST req = {};
                req.share = pShare;
                req.keyBytes = static_cast<short>(pShare->lenEncKey);
                if (VEMOShareEncryptionAction(VEMO_SHARE_ENC_PATH_GET, &req) != 0) {
                    VEMO_LOG("get encpath [%s] failed.", pShare->szName);
                    return -1;
                }
                if (VEMOShareCheckFolderState(req.encPath) != 1 && !MakeShareFolder(req.encPath, "-Rf")) return -1;
                chmod(req.encPath, 0777);
            }
        }
        return VEMOShareDBSet(pShareDb, nullptr, pShare);
    });
}
