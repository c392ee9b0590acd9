// wins_is_enable_trust_domain: switches the use of trusted domains.
#include "vemo_samba_state.h"
#include "vlibc_file.h"
#include "vlibc_info.h"
#include "vlibc_lock.h"

#include "private/vemo_lock_bits.h"
#include "private/vemo_log.h"

// Stores "yes" or "no" under "enabletrustdomain" in the info file, provided the box supports
// trusted domains. The exclusive lock covers the rewrite of the file; failing to get it returns -1
// with nothing written.
extern "C" int wins_is_enable_trust_domain(int blEnable)
{
    if (!VLIBCConfSupportCheck("supporttrustdomain")) {
        VEMO_SET_ERR(VLIBERR_NOT_SUPPORTED);
        return -1;
    }
    vemo::LockBits lock(FILE_LOCK_VEMOINFO, FILE_LOCK_EXCLUSIVE, 5);
    if (!lock.held()) return -1;
    int ret =
        VLIBCFileSetKeyValue(VLIBC_INFO_CONF, "enabletrustdomain", blEnable ? "yes" : "no", VLIBC_INFO_PAIR_FORMAT) < 0
            ? -1
            : 0;
    if (ret != 0) VEMO_LOG_ERRSTATE("Failed to set enabletrustdomain");
    return ret;
}
