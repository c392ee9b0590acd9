// ShareCreate: makes a new share's folder and stores the share.
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <string>

#include "platform/share_folder_perm.h"
#include "private/vemo_dir_fd.h"
#include "private/vemo_fd.h"
#include "private/vemo_fixed_file.h"
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_share_enc.h"
#include "vemo_share_key.h"
#include "vemo_share_set.h"
#include "vlibc_error.h"

namespace {

// The folder at `szPath`, opened without following a link another user put
// on its way (its mode then goes to this folder only): when it is not
// there, made with mode 0777 after removing a non-directory in its way
// (with `tree`, anything: a folder that appeared meanwhile and all it
// holds), in the folder that holds it: a link at the name is removed
// itself. Invalid with 0x0B00.
vemo::UniqueFd OpenShareFolder(const char *szPath, bool exists, bool tree)
{
    vemo::UniqueFd fd;
    if (exists) {
        fd = vemo::DirOpenNoFollow(szPath);
    } else {
        std::string name;
        vemo::UniqueFd parent = vemo::DirOpenParent(szPath, &name);
        if (parent.valid()) {
            int rc = 0;
            if (tree) rc = vemo::TreeRemoveAt(parent.get(), name.c_str());
            else if (unlinkat(parent.get(), name.c_str(), 0) != 0 && errno != ENOENT) rc = -1;
            if (rc != 0) VEMO_LOG("Failed to remove %s, %m", szPath);
            fd = vemo::DirMakeAt(parent.get(), name.c_str(), 0777, false);
        }
    }
    if (!fd.valid()) {
        VEMO_LOG("Failed to %s , path=%s, errno=%d/%m", exists ? "open" : "mkdir", szPath, errno);
        VEMO_SET_ERR(VLIBERR_WRITE);
    }
    return fd;
}

}  // namespace

extern "C" int ShareCreate(VEMO_SHARE_DB *pShareDb, VEMOSHARE *pShare)
try {
    if (!VEMO_ARG_OK(NULL != pShareDb && NULL != pShare, 0)) return -1;
    vemo::ShareKey key;
    if (!vemo::ShareKeyMake(pShare->szName, key, VEMO_HERE)) return -1;
    if (VEMOShareDBCheckExists(pShareDb, key.sz, key.len, nullptr, 0) == 1) {
        VEMO_LOG("Share named %s exised", pShare->szName);
        VEMO_SET_ERR(VLIBERR_SHARE_EXISTS);
        return -1;
    }
    bool readOnly = false;
    if (ShareSetVolumeCheck(pShare->szPath) != 1) {
        if (VLIBCErrorStateCode() != VLIBERR_READ_ONLY_FS) return -1;
        readOnly = true;
    }
    const int state = VEMOShareCheckFolderState(pShare->szPath);
    if (state < 0) return -1;
    if (state == 0 && readOnly) return -1;
    vemo::UniqueFd folder;
    if (state == 0 && !(folder = OpenShareFolder(pShare->szPath, false, false)).valid()) return -1;
    if (!(state == 1 && readOnly)) {
        if (!folder.valid() && !(folder = OpenShareFolder(pShare->szPath, true, false)).valid()) return -1;
        const std::string held = vemo::DescriptorPath(folder.get());
        if (vemo::platform::ShareFolderPermSet(held.c_str(), -1, 2) <= 0) fchmod(folder.get(), 0777);
        if (pShare->status & VEMO_SHARE_STATUS_ENCRYPTED) {
            if (ShareWriteBioCheck(pShare->szPath) != 0)
                VEMO_LOG("Failed to Check and Set write bio of share[%s]", pShare->szName);
            VEMO_SHARE_ENC_REQUEST req = {};
            req.share = pShare;
            req.keyBytes = static_cast<short>(pShare->lenEncKey);
            if (VEMOShareEncryptionAction(VEMO_SHARE_ENC_PATH_GET, &req) != 0) {
                VEMO_LOG("get encpath [%s] failed.", pShare->szName);
                return -1;
            }
            vemo::UniqueFd lower = OpenShareFolder(req.encPath, VEMOShareCheckFolderState(req.encPath) == 1, true);
            if (!lower.valid()) return -1;
            fchmod(lower.get(), 0777);
        }
    }
    return VEMOShareDBSet(pShareDb, nullptr, pShare);
}
VEMO_GUARD_END(-1)
