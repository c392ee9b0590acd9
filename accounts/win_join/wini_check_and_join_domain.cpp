// WINICheckAndJoinDomain: writes the temporary join configuration smb.ads
// and runs "net ads join" (the listed controllers one by one when the plain
// join fails) or "net rpc join".
#include <string.h>
#include <unistd.h>

#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "vemo_domain.h"
#include "vemo_samba_state.h"

namespace {

// Refuses an empty entry and one with a leading dash, which net would read as an option; the rest
// may hold only letters, digits, dots, dashes and colons.
bool PlainHost(const std::string &entry)
{
    if (entry.empty() || entry[0] == '-') return false;
    for (unsigned char c : entry) {
        if (!isalnum(c) && c != '.' && c != '-' && c != ':') return false;
    }
    return true;
}

struct RemoveOnExit {
    ~RemoveOnExit() { vemo::EntryRemove(vemo::domain::kSmbAds); }
};

}  // namespace

extern "C" int WINICheckAndJoinDomain(const VEMO_WIN_JOIN *pJoin, int blAds, int blSign)
try {
    if (!VEMO_ARG_OK(NULL != pJoin && NULL != pJoin->szAccount && NULL != pJoin->szPassword, 0)) return -1;
    namespace d = vemo::domain;
    std::vector<std::string> dcs;
    if (pJoin->szDCList[0]) dcs = d::SplitList(pJoin->szDCList, true);
    std::string text = "[global]\n";
    if (blAds) {
        text += "security=ads\n";
        text += std::string("workgroup=") + pJoin->szNetBiosDomain + "\n";
        if (blSign == 1) text += "client ldap sasl wrapping=sign\n";
        text += std::string("realm=") + pJoin->szRealm + "\n";
    } else {
        text += "security=domain\n";
        text += std::string("workgroup=") + pJoin->szNetBiosDomain + "\n";
        text += "realm=*\n";
        text += "client NTLMv2 auth=no\n";
    }
    // The list goes in as given, wildcard entries included, while the retries below use the split
    // entries.
    if (pJoin->szDCList[0]) text += std::string("password server=") + pJoin->szDCList + "\n";
    vemo::RewriteOptions ro;
    ro.create_missing = true;
    ro.create_mode = 0600;
    if (vemo::RewriteFileContent(d::kSmbAds, text, ro) != 1) {
        VEMO_LOG("write smb.ads fail");
        wins_state1set("WINICheckAndJoinDomain", "Error System.");
        return -1;
    }
    // Declared once smb.ads is written, so each later return, and an exception too, takes the file
    // away again.
    RemoveOnExit removeAds;
    // The password travels in the child's environment instead of argv, where a process listing
    // would show it. env has to live until the last Run, because opt keeps only what env.get()
    // returned.
    d::PasswordEnv env(pJoin->szPassword);
    vemo::RunOptions opt;
    opt.env = env.get();
    opt.output_file = d::kLastJoinInfo;
    opt.append_output = true;
    opt.merge_stderr = true;
    std::vector<std::string> argv{d::kNet, blAds ? "ads" : "rpc", "join", "-U", pJoin->szAccount, "-s", d::kSmbAds};
    bool joined = d::Run(argv, opt) == 0;
    if (!joined && blAds) {
        // Goes backwards through the list and stops at the first success: with entries dc1, dc2
        // and dc3 the order is dc3, dc2, dc1. The rpc join has no such second round.
        for (auto it = dcs.rbegin(); it != dcs.rend() && !joined; ++it) {
            if (it->find('*') != std::string::npos || !PlainHost(*it)) continue;
            // Works on a copy, so each try carries exactly one -S host and argv stays the plain
            // command.
            std::vector<std::string> with = argv;
            with.push_back("-S");
            with.push_back(*it);
            joined = d::Run(with, opt) == 0;
        }
    }
    if (!joined) {
        wins_state1set("WINICheckAndJoinDomain", "join domain fail");
        // Reached only when the plain join and any retries all failed.
        d::EnsureError(VLIBERR_STEP_FAILED);
        return -1;
    }
    VEMO_LOG("joined domain %s", blSign == 1 ? "with signing" : "");
    return 0;
}
VEMO_GUARD_END(-1)
