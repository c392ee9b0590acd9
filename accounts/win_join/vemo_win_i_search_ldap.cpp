// VEMOWinISearchLDAP: the LDAP servers of a realm into private/kdc_ip.
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_domain.h"

// Sends the output of the lookup tool straight into the file that VEMOWinIGetKDCIP reads, so it
// has to run first. A realm that starts with '-' gives 0 without running the tool.
extern "C" int VEMOWinISearchLDAP(const char *szRealm)
try {
    if (!VEMO_ARG_OK(NULL != szRealm, 0)) return 0;
    namespace d = vemo::domain;
    vemo::RunOptions opt;
    opt.output_file = d::kKdcIp;
    if (d::SafeArgument(szRealm) && d::Run({d::kNet, "lookup", "ldap", szRealm}, opt) == 0) {
        VEMO_LOG_RAW(LOG_ERR, "%s(%d) net lookup ldap success.", "VEMOWinISearchLDAP", __LINE__);
        return 1;
    }
    VEMO_LOG("lookup ldap fail,name=%s", szRealm);
    return 0;
}
VEMO_GUARD_END(0)
