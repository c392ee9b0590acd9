// backup_s2s_watchedshare_delete: tells the share-to-share service that a
// watched share is being deleted.
#include <cstddef>

#include "private/vemo_log.h"
#include "vemo_share.h"
#include "vlibc_file.h"
#include "vlibc_info.h"
#include "vlibc_proc.h"

// Runs the share-to-share removal tool with the share's name, path and encryption flag. It does
// nothing and returns 0 when the feature or the tool is absent.
extern "C" int backup_s2s_watchedshare_delete(const VEMOSHARE *pShare)
{
    if (!VEMO_ARG_OK(NULL != pShare, 0)) return -1;
    if (!VLIBCConfSupportCheck("support_s2s") || !VLIBCFileExist(VEMO_S2S_RM_WATCHED)) return 0;
    const char *szName = pShare->szName ? pShare->szName : "";
    const int r = VLIBCProcExec(VEMO_S2S_RM_WATCHED, szName, pShare->szPath ? pShare->szPath : "",
                                (pShare->status & VEMO_SHARE_STATUS_ENCRYPTED) ? "1" : "0", "1", nullptr);
    // Only a negative result is a failure; the nullptr above ends the argument list.
    if (r < 0) {
        VEMO_LOG("Failed to remove S2S fake shares. shareName:[%s]  ret:[%d]", szName, r);
        return -1;
    }
    return 0;
}
