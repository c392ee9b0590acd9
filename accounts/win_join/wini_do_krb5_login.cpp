// WINIDoKrb5Login: a Kerberos ticket of the joining account.
#include <string.h>

#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_domain.h"
#include "vemo_samba_state.h"

extern "C" int WINIDoKrb5Login(const VEMO_WIN_JOIN *pJoin, int blWithDC)
try {
    if (!VEMO_ARG_OK(NULL != pJoin && NULL != pJoin->szAccount && NULL != pJoin->szPassword, 0)) return -1;
    namespace d = vemo::domain;
    std::string realm(pJoin->szRealm, strnlen(pJoin->szRealm, sizeof pJoin->szRealm));
    int dns = 1;
    for (int attempt = 1;; attempt++) {
        if (wins_create_krb5conf(pJoin, blWithDC, dns) != 1) {
            VEMO_LOG("can't create krb5 conf");
            wins_state1set("WINIDoKrb5Login", "Error System.");
            return -1;
        }
        // Kerberos rejects clocks that are too far apart, hence the sync before each kinit; its
        // result is not checked.
        d::Run({d::kSyncDcTime, realm});
        d::Secret input(pJoin->szPassword);
        // The newline ends the password line that kinit reads.
        input.text() += "\n";
        std::string errors;
        vemo::RunOptions opt;
        opt.input = &input.text();
        opt.error_output = &errors;
        int rc = d::Run({d::kKinit, std::string(pJoin->szAccount) + "@" + realm}, opt);
        if ((rc < 0 || rc == 127) && errors.empty()) {
            VEMO_LOG("%s fail", d::kKinit);
            wins_state1set("WINIDoKrb5Login", "Error System.");
            d::EnsureError(VLIBERR_STEP_FAILED);
            return -1;
        }
        if (errors.empty()) {
            VEMO_LOG("kinit success");
            return 0;
        }
        // The attempt number limits this to one repeat, so kinit runs at most twice.
        if (attempt == 1 && blWithDC == 1) {
            dns = 0;
            continue;
        }
        std::string line = d::FirstLine(errors).substr(0, 1023);
        VEMO_LOG("kinit failed %s", line.c_str());
        wins_state1set("WINIDoKrb5Login", line.c_str());
        d::EnsureError(VLIBERR_STEP_FAILED);
        return -1;
    }
}
VEMO_GUARD_END(-1)
