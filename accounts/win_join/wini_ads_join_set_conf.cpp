// WINIAdsJoinSetConf: the ADS join command, then smb.conf for ADS.
#include "private/vemo_log.h"
#include "vemo_samba_state.h"
#include "vemo_win_join.h"

// Joins the ADS domain first and touches the Samba configuration only after the join succeeded. It
// returns 0 when both steps worked and -1 at the first one that fails.
extern "C" int WINIAdsJoinSetConf(const VEMO_WIN_JOIN *pJoin, int blSign)
{
    int ret = WINICheckAndJoinDomain(pJoin, 1, blSign);
    if (ret != 0) {
        VEMO_LOG("check and join failed (%d) (%d)", ret, blSign);
        return -1;
    }
    ret = ErrWINISmbConfModify1(pJoin, 1, blSign);
    if (ret != 0) {
        VEMO_LOG("modify configuration failed (%d)", ret);
        wins_state1set("WINIAdsJoinSetConf", "Error System.");
        return -1;
    }
    return 0;
}
