// MigrateCheckDomainConf: returns a box whose model lost domain support to
// a workgroup.
#include <string.h>

#include "private/vemo_guarded.h"
#include "private/vemo_lock_bits.h"
#include "private/vemo_log.h"
#include "updater/migration/config_update_steps.h"
#include "vemo_samba_state.h"
#include "vemo_win_join.h"
#include "vlibc_file.h"
#include "vlibc_info.h"

namespace {

// Takes a box out of its Windows domain when the model's defaults do not declare domain support.
// The step first reads the support flag, asks for the join state only if support is absent, and
// removes the domain only when both answers call for it. Otherwise it logs both values and
// succeeds.
constexpr char kStep[] = "MigrateCheckDomainConf";

int MigrateIsDomainEnabled()
{
    char szName[256] = {};
    int blInDomain = 0;
    // A failed query counts as not joined, so the step then skips the removal and returns 0.
    if (WINIQuery1(szName, sizeof szName, &blInDomain, nullptr) < 0) {
        VEMO_LOG_ERRSTATE("Failed to WINIQuery1.");
        return 0;
    }
    return blInDomain ? 1 : 0;
}

int MigrateRemoveDomainConf()
{
    VEMO_WIN_JOIN join;
    memset(&join, 0, sizeof join);
    join.blJoinDomain = 0;
    join.blKeepService = 1;
    join.szDomain = "WorkGroup";
    join.szAccount = "";
    join.szPassword = "";
    int ret = 0;
    // Only this call decides the result. The joined flag and the user home setting are touched
    // after it succeeds, and trouble with either leaves ret at 0.
    if (VEMOWinJoin1(&join) < 0) {
        VEMO_LOG_ERRSTATE("Failed to clear domain info, errno=");
        ret = -1;
    } else {
        if (wins_domain_joined_set(join.blJoinDomain) != 0) VEMO_LOG_ERRSTATE("set domain config fail, errno=");
        vemo::LockBits lock(FILE_LOCK_VEMOINFO, FILE_LOCK_EXCLUSIVE, 5);
        // Without the lock the key is left unwritten, and the step still reports success.
        if (lock.held()) VLIBCFileSetKeyValue(VLIBC_INFO_CONF, "enableduserhome", "no", "%s=\"%s\"\n");
    }
    VEMO_LOG("[%s] %s to removing config of domain", kStep, ret == 0 ? "Success" : "Failed");
    return ret;
}

}  // namespace

extern "C" int MigrateCheckDomainConf(void)
try {
    const int blSupport = VLIBCFileCheckKeyValue(VLIBC_INFO_DEFAULTS_CONF, "supportdomain", "yes", 0) == 1;
    const int blEnabled = blSupport ? 0 : MigrateIsDomainEnabled();
    if (!blSupport && blEnabled == 1) return MigrateRemoveDomainConf();
    VEMO_LOG("[%s] Skip removing domain config (is_support: %d, is_enabled: %d)", kStep, blSupport, blEnabled);
    return 0;
}
VEMO_GUARD_END(-1)
