// wins_is_enable_trust_domain: switches the use of trusted domains.
#include "vemo_samba_state.h"
#include "vlibc_file.h"
#include "vlibc_info.h"
#include "vlibc_lock.h"

#include "private/vemo_log.h"

// Stores the switch as "yes" or "no" in vemoinfo.conf, where any non-zero blEnable means "yes".
// The write happens under the exclusive lock, and without the lock nothing is changed.
extern "C" int wins_is_enable_trust_domain(int blEnable)
{
    if (!VLIBCConfSupportCheck("supporttrustdomain")) {
        VEMO_SET_ERR(VLIBERR_NOT_SUPPORTED);
        return -1;
    }
    if (VLIBCFileLock(FILE_LOCK_VEMOINFO | FILE_LOCK_EXCLUSIVE, 5) != 0) return -1;
    // The format quotes the value, giving the line enabletrustdomain="yes".
    int ret = VLIBCFileSetKeyValue("/etc/vemoinfo.conf", "enabletrustdomain",
                                   blEnable ? "yes" : "no", "%s=\"%s\"\n") < 0
                  ? -1
                  : 0;
    // Logged before the unlock, while the error state is still that of the write.
    if (ret != 0) VEMO_LOG("Failed to set enabletrustdomain" VEMO_ERR_FMT, VEMO_ERR_ARGS);
    VLIBCFileUnlock(FILE_LOCK_VEMOINFO);
    return ret;
}
