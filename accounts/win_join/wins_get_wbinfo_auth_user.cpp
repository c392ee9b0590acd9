// wins_get_wbinfo_auth_user: the account winbind uses, read back with
// "net getauthuser" ("DOMAIN\account%password").
#include <string.h>

#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_domain.h"

// Runs "net getauthuser" and splits the first line of its output at the first backslash and the
// first percent sign after it. The three parts are copied only when each fits its buffer, so a
// caller gets either all of them or zeroed buffers. Bad parameters are refused before the buffers
// are touched.
extern "C" int wins_get_wbinfo_auth_user(char *szDomain, size_t cbDomain, char *szAccount, size_t cbAccount,
                                         char *szPassword, size_t cbPassword)
try {
    if (!szDomain || !cbDomain || !szAccount || !cbAccount || !szPassword || !cbPassword) {
        VEMO_LOG("get auth user parameter fail");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    // Besides clearing old content, this supplies the terminators: the copies at the end write
    // none.
    memset(szDomain, 0, cbDomain);
    memset(szAccount, 0, cbAccount);
    memset(szPassword, 0, cbPassword);
    namespace d = vemo::domain;
    d::Secret out;
    vemo::RunOptions opt;
    // The output holds a password, so it goes straight into a Secret instead of a plain string.
    opt.output = &out.text();
    int rc = d::Run({d::kNet, "getauthuser"}, opt);
    if (rc < 0 || rc == 127) {
        VEMO_LOG("get auth user fail");
        d::EnsureError(VLIBERR_STEP_FAILED);
        return -1;
    }
    if (out.text().empty()) {
        VEMO_LOG("verify auth user fail");
        d::EnsureError(VLIBERR_NOT_FOUND);
        return -1;
    }
    // The views below point into this object, so it has to outlive the copies.
    d::Secret line(d::FirstLine(out.text()));
    const std::string &l = line.text();
    size_t slash = l.find('\\');
    if (slash == std::string::npos) {
        VEMO_LOG("verify auth user fail");
        VEMO_SET_ERR(VLIBERR_BAD_DATA);
        return -1;
    }
    // For "CORP\bob%x%y" slash is 4 and pct is 8: the account is the 3 characters from 5, "bob",
    // and the password is "x%y". A password may thus contain a percent sign, an account may not.
    // Without one, the rest is the account and the password is empty.
    size_t pct = l.find('%', slash + 1);
    std::string_view domain(l.data(), slash);
    std::string_view account =
        std::string_view(l).substr(slash + 1, pct == std::string::npos ? std::string::npos : pct - slash - 1);
    std::string_view pass = std::string_view(l).substr(pct == std::string::npos ? l.size() : pct + 1);
    // Equal size is refused as well, since a byte must remain for the terminator: a buffer of 16
    // takes at most 15 characters.
    if (domain.size() >= cbDomain) {
        VEMO_LOG("get auth user, domain buffer size not enough");
        VEMO_SET_ERR(VLIBERR_BUFFER_TOO_SMALL);
        return -1;
    }
    if (account.size() >= cbAccount) {
        VEMO_LOG("get auth user, user buffer size not enough");
        memset(szDomain, 0, cbDomain);
        VEMO_SET_ERR(VLIBERR_BUFFER_TOO_SMALL);
        return -1;
    }
    if (pass.size() >= cbPassword) {
        VEMO_LOG("get auth user, pass buffer size not enough");
        memset(szDomain, 0, cbDomain);
        VEMO_SET_ERR(VLIBERR_BUFFER_TOO_SMALL);
        return -1;
    }
    memcpy(szDomain, domain.data(), domain.size());
    memcpy(szAccount, account.data(), account.size());
    memcpy(szPassword, pass.data(), pass.size());
    return 0;
}
VEMO_GUARD_END(-1)
