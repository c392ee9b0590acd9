// wins_ads_info_fetch: "net ads info" against the first listed host that
// answers, its output kept in private/adsinfo.
#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_domain.h"

// Works through the list until one net ads info call exits with 0, whose output WINIGetRealm then
// reads from the adsinfo file. Wildcards and entries without a usable host are skipped.
extern "C" int wins_ads_info_fetch(const char *szList)
try {
    if (!szList || !*szList) {
        VEMO_LOG("Invalid parameter, empty IP list");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    namespace d = vemo::domain;
    vemo::RunOptions opt;
    opt.output_file = d::kAdsInfo;
    for (const std::string &entry : d::SplitList(szList, true)) {
        if (entry.find('*') != std::string::npos) continue;
        std::string host = d::CutPort(entry);
        if (host.empty() || !d::SafeArgument(host)) continue;
        // Each host is tried as a workgroup, as a server name and as an IP address.
        for (const char *flag : {"-w", "-S", "-I"}) {
            if (d::Run({d::kNet, "ads", "info", flag, host}, opt) == 0) return 0;
        }
    }
    d::EnsureError(VLIBERR_STEP_FAILED);
    return -1;
}
VEMO_GUARD_END(-1)
