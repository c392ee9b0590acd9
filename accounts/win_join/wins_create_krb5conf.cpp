// wins_create_krb5conf: /etc/krb5.conf for the realm of a join.
#include <string.h>

#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "vemo_domain.h"

// Composes a complete krb5.conf with one realm and writes it in one go. Success is 1 here, not 0,
// and WINIDoKrb5Login tests for exactly that.
extern "C" int wins_create_krb5conf(const VEMO_WIN_JOIN *pJoin, int blWithDC, int blDnsLookup)
try {
    if (!VEMO_ARG_OK(NULL != pJoin, 0)) return -1;
    std::string dcs;
    if (blWithDC && pJoin->szDCList[0]) dcs.assign(pJoin->szDCList, strnlen(pJoin->szDCList, sizeof pJoin->szDCList));
    // Without a controller list DNS is the remaining way to find a KDC, so it stays on whatever
    // blDnsLookup says. With a list, blDnsLookup 0 limits the search to the kdc lines below.
    const bool dns = dcs.empty() || blDnsLookup == 1;
    std::string realm(pJoin->szRealm, strnlen(pJoin->szRealm, sizeof pJoin->szRealm));
    std::string text = "[libdefaults]\n";
    text += "\tdefault_realm = " + realm + "\n";
    text += "\tdns_lookup_realm = true\n";
    text += std::string("\tdns_lookup_kdc = ") + (dns ? "true" : "false") + "\n\n";
    text += "[realms]\n";
    text += "\t" + realm + " = {\n";
    for (const std::string &dc : vemo::domain::SplitList(dcs, false)) {
        // The wildcard names no host and can't become a kdc line.
        if (dc == "*") continue;
        text += "\t\tkdc = " + vemo::domain::CutPort(dc) + "\n";
    }
    text += "\t}\n";
    vemo::RewriteOptions opt;
    opt.create_missing = true;
    opt.create_mode = 0644;
    if (vemo::RewriteFileContent(vemo::domain::kKrb5Conf, text, opt) != 1) {
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }
    return 1;
}
VEMO_GUARD_END(-1)
