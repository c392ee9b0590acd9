// backup_s2s_watchedshare_update: tells the share-to-share service that a
// watched share changed.
#include <string.h>

#include <cstddef>
#include <optional>
#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_share.h"
#include "vemo_share_enc_path.h"
#include "vemo_share_info_reads.h"
#include "vlibc_file.h"
#include "vlibc_info.h"
#include "vlibc_proc.h"

namespace {

// Compares a share before and after a change by the path its data really uses, and runs the
// share-to-share tools to match. A different path means removing the old watch and adding a new
// one; with the same path, only a changed auto-decrypt flag leads to a sync. An encrypted share is
// compared by its lower path, so two shares with equal szPath can still differ.
std::optional<std::string> EffectivePath(const VEMOSHARE &share)
{
    if (!share.szPath) return std::nullopt;
    if (share.status & VEMO_SHARE_STATUS_ENCRYPTED) return vemo::ShareEncLowerPath(share.szPath);
    return std::string(share.szPath);
}

const char *EncFlag(const VEMOSHARE &share) { return (share.status & VEMO_SHARE_STATUS_ENCRYPTED) ? "1" : "0"; }

}  // namespace

extern "C" int backup_s2s_watchedshare_update(const VEMOSHARE *pOld, const VEMOSHARE *pNew)
try {
    if (!VEMO_ARG_OK(NULL != pOld && NULL != pNew, 0)) return -1;
    if (!vemo::ShareInfoSupportCheck("support_s2s") || !pOld->szName || !pOld->szName[0]) return 0;
    // All three tools must be present before any is run, so a removal is not started without the
    // tool that adds.
    if (!VLIBCFileExist(VEMO_S2S_RM_WATCHED) || !VLIBCFileExist(VEMO_S2S_ADD_WATCHED) ||
        !VLIBCFileExist(VEMO_S2S_SYNC_REALTIME))
        return 0;
    const auto oldPath = EffectivePath(*pOld);
    const auto newPath = EffectivePath(*pNew);
    if (!oldPath) VEMO_LOG("get encpath [%s] failed.", pOld->szName);
    if (!newPath) VEMO_LOG("get encpath [%s] failed.", pNew->szName ? pNew->szName : "");
    // A path that could not be worked out counts as changed, so the watch is rebuilt rather than
    // left as it was.
    if (!oldPath || !newPath || *oldPath != *newPath) {
        int r = VLIBCProcExec(VEMO_S2S_RM_WATCHED, pOld->szName, pOld->szPath ? pOld->szPath : "", EncFlag(*pOld), "0",
                              nullptr);
        if (r < 0) {
            VEMO_LOG("Failed to remove S2S fake shares. shareName:[%s]  ret:[%d]", pOld->szName, r);
            return -1;
        }
        // Runs only after the removal succeeded, and takes the old name as well as the new one.
        r = VLIBCProcExec(VEMO_S2S_ADD_WATCHED, pOld->szName, pNew->szName ? pNew->szName : "",
                          pNew->szPath ? pNew->szPath : "", EncFlag(*pNew), nullptr);
        if (r < 0) {
            VEMO_LOG("Failed to create S2S fake shares. shareName:[%s]  ret:[%d]", pNew->szName, r);
            return -1;
        }
        return 0;
    }
    // XOR leaves the bit set only when old and new disagree, so on to on and off to off skip the
    // sync.
    if ((pOld->status ^ pNew->status) & VEMO_SHARE_STATUS_AUTODECRYPT) {
        const int r = VLIBCProcExec(VEMO_S2S_SYNC_REALTIME, pNew->szName, nullptr);
        if (r < 0) {
            VEMO_LOG("Sync AutoMount-changed share error. shareName:[%s]  ret:[%d]", pNew->szName, r);
            return -1;
        }
    }
    return 0;
}
VEMO_GUARD_END(-1)
