// wins_get_all_trust_domain: the trusted domains (wbinfo -e) and which of
// them answer, into private/trust_domain_info and private/domain_list.
#include <sstream>
#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "vemo_domain.h"
#include "vemo_samba_state.h"

namespace {

namespace d = vemo::domain;

// Runs a probe under a limit; true only when it succeeded in time.
bool Probe(const std::vector<std::string> &argv, int seconds)
{
    bool timed_out = false;
    vemo::RunOptions opt;
    opt.timeout_seconds = seconds;
    opt.timed_out = &timed_out;
    return d::Run(argv, opt) == 0 && !timed_out;
}

// Whether the domain answers as a member should: authentication first,
// then the reason it does not is logged.
bool Usable(const std::string &domain)
{
    char fqdn[256] = "";
    // No probe can be made without ADS mode or without an FQDN that may go on a command line. Only
    // the box's own workgroup then counts as usable.
    if (!wins_is_ads() || wins_trust_domain_fqdn_get(domain.c_str(), fqdn, sizeof fqdn) != 0 || !fqdn[0] ||
        !d::SafeArgument(fqdn))
        return wins_is_own_workgroup(domain.c_str()) == 1;
    const bool own = wins_is_own_workgroup(domain.c_str()) == 1;
    // The check above leaves VLIBERR_NOT_OWN_WORKGROUP set for each foreign domain; that is an
    // answer here, not an error, so it is cleared.
    VLIBCErrorStateSetCode(VLIBERR_NONE);
    std::vector<std::string> auth{d::kNet, "ads", "auth"};
    // The own domain is asked without naming a server. A trusted one gives "net ads auth -S <fqdn>
    // -P".
    if (!own) auth.insert(auth.end(), {"-S", fqdn});
    auth.push_back("-P");
    if (Probe(auth, 30)) return true;
    std::vector<std::string> info{d::kNet, "ads", "info"};
    if (!own) info.insert(info.end(), {"-S", fqdn});
    // From here on the probes only choose the log text, from the nearest cause to the farthest;
    // the result no longer depends on them.
    if (Probe(info, 5)) {
        VEMO_LOG("domain [%s] auth/bind fail", domain.c_str());
    } else if (Probe({d::kNet, "lookup", "DC", fqdn}, 5)) {
        VEMO_LOG("domain [%s] LDAP service fail", domain.c_str());
    } else {
        VEMO_LOG("domain [%s] DNS check LDAP srv fail", domain.c_str());
    }
    // The own domain stays listed even when it does not answer; a trusted one is dropped.
    return own;
}

}  // namespace

// The verbose output has to be written first, because Usable looks up each FQDN in that file
// through wins_trust_domain_fqdn_get. The plain output then gives the names to test one by one.
extern "C" int wins_get_all_trust_domain(void)
try {
    if (!d::TrustDomainSupported()) return -1;
    // While a builder of either kind runs, both files are left as they are, so a return of 0 does
    // not prove that they were refreshed.
    if (d::TrustedBuilderPid(d::KindOf(0)->pid_file) > 0 || d::TrustedBuilderPid(d::KindOf(1)->pid_file) > 0) return 0;
    vemo::RunOptions verbose;
    verbose.output_file = d::kTrustInfo;
    if (d::Run({d::kWbinfo, "-e", "--verbose"}, verbose) != 0) {
        d::EnsureError(VLIBERR_STEP_FAILED);
        VEMO_LOG_ERRSTATE("can't get domain trust info ");
        return -1;
    }
    std::string out;
    vemo::RunOptions plain;
    plain.output = &out;
    int rc = d::Run({d::kWbinfo, "-e"}, plain);
    // Only a failed start or 127 (command not found) ends the call; with another exit status the
    // names that were printed are still used.
    if (rc < 0 || rc == 127) {
        d::EnsureError(VLIBERR_STEP_FAILED);
        VEMO_LOG_ERRSTATE("can't get domain trust list ");
        return -1;
    }
    std::string list;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::string domain(d::CutLineEnd(line));
        if (domain.empty() || !d::UsableDomainName(domain)) continue;
        if (Usable(domain)) list += domain + "\n";
    }
    vemo::RewriteOptions ro;
    ro.create_missing = true;
    ro.create_mode = 0644;
    // The list is built in memory and written in one go, so no file write happens while the slow
    // probes run.
    if (vemo::RewriteFileContent(d::kDomainList, list, ro) != 1) return -1;
    return 0;
}
VEMO_GUARD_END(-1)
