// wins_set_wbinfo_auth_user: the account winbind uses (net setauthuser).
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_domain.h"

// Passes the account to "net setauthuser" as an argument but the password through the environment,
// which keeps it out of the process list. A null argument is logged and nothing is run.
extern "C" void wins_set_wbinfo_auth_user(const char *szDomain, const char *szAccount, const char *szPassword)
try {
    if (!szDomain || !szAccount || !szPassword) {
        VEMO_LOG_RAW(LOG_ERR, "set auth user parameter fail");
        return;
    }
    namespace d = vemo::domain;
    d::PasswordEnv env(szPassword);
    vemo::RunOptions opt;
    opt.env = env.get();
    d::Run({d::kNet, "setauthuser", "-U", szAccount}, opt);
}
VEMO_GUARD_END()
