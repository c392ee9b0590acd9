// wins_domain_ug_build: the builder's work: one fetcher per domain writes
// that domain's user or group list, then the kind's database is rebuilt.
#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "private/vemo_dir_fd.h"
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_domain.h"
#include "vemo_samba_state.h"
#include "vlibc_file.h"
#include "vlibc_proc.h"

namespace {

namespace d = vemo::domain;

// Bounds the list positions Build looks at, and with them the children running side by side.
constexpr int kMaxDomains = 2048;
// Seconds allowed for one net run. Five tries in FetchTrusted can thus take 5 * 600 plus 4 * 3
// seconds of sleep, 3012 in all.
constexpr int kFetchLimit = 600;

struct Method {
    std::string method;               // "ads" or "rpc"
    std::vector<std::string> object;  // "user", "group" or "group list global local"
};

// Kind 0 asks for users and other kinds for groups. Over rpc the group request becomes "net rpc
// group list global local".
Method MethodFor(int kind, bool rpc)
{
    Method m;
    m.method = rpc ? "rpc" : "ads";
    if (kind == 0) m.object = {"user"};
    else if (rpc) m.object = {"group", "list", "global", "local"};
    else m.object = {"group"};
    return m;
}

// A missing or unreadable setting counts as off.
bool Nt4Enum()
{
    char value[16] = "";
    return VLIBCFileGetSectionValue(d::kSmbInfoConf, "global", "enable nt4 enum", value, sizeof value) == 0 &&
           strcmp(value, "yes") == 0;
}

// A missing file counts as empty.
bool NonEmpty(const std::string &path)
{
    struct stat st;
    return vemo::EntryStat(path.c_str(), &st) == 0 && st.st_size > 0;
}

// One fetch into the temporary file; with a password, it goes in the
// environment of this child only.
bool Fetch(const Method &m, const std::vector<std::string> &args, const std::string &tmp, const char *password)
{
    std::vector<std::string> argv{d::kNet, m.method};
    argv.insert(argv.end(), m.object.begin(), m.object.end());
    argv.insert(argv.end(), args.begin(), args.end());
    vemo::RunOptions opt;
    opt.output_file = tmp.c_str();
    opt.timeout_seconds = kFetchLimit;
    int rc;
    if (password) {
        // env stays in this block together with the Run that uses it.
        d::PasswordEnv env(password);
        opt.env = env.get();
        rc = d::Run(argv, opt);
    } else {
        rc = d::Run(argv, opt);
    }
    // An exit code of 0 without output is a failure too, which sends the caller on to its next
    // try.
    return rc == 0 && NonEmpty(tmp);
}

// Runs in a child, and its result is the exit status. It makes up to five tries with the machine
// account (-P), with a pause before each one but the first.
int FetchTrusted(const Method &m, const std::string &fqdn, const std::string &tmp)
{
    for (int attempt = 0; attempt < 5; attempt++) {
        if (attempt) sleep(3);
        if (Fetch(m, {"-S", fqdn, "-P"}, tmp, nullptr)) return 0;
        if (NonEmpty(tmp)) VEMO_LOG("Failed to system(%s).", d::kNet);
        else VEMO_LOG("get domain user or group fail, get empty list");
    }
    return 1;
}

// Runs in a child for the machine's own domain. Each known controller is asked with the
// administrator account, if there is one, and then with the machine account; after that both are
// tried without a listed host. The first list that is not empty ends the search.
int FetchOwn(int kind, const std::string &tmp)
{
    const bool ads = wins_is_ads() == 1;
    const bool nt4 = Nt4Enum();
    char server[128] = "";
    VLIBCFileGetSectionValue(d::kSmbConf, "global", "password server", server, sizeof server);
    std::string servers(server);
    std::vector<std::string> extra;
    Method m;
    if (!ads) {
        // A wildcard or empty password server names no host, so the other branch looks up the
        // address of the PDC.
        if (!servers.empty() && servers.find('*') == std::string::npos) {
            m = {"rpc", {kind == 0 ? "user" : "group"}};
        } else {
            char pdc[16] = "";
            if (wins_get_pdcip(pdc) == 1) servers = pdc;
            m = MethodFor(kind, true);
        }
    } else {
        m = MethodFor(kind, nt4);
        // The realm serves as the -S argument only in the two last tries, which have no listed
        // host.
        if (nt4) {
            char realm[256] = "";
            if (VLIBCFileGetSectionValue(d::kSmbConf, "global", "realm", realm, sizeof realm) == 0 && realm[0] &&
                d::SafeArgument(realm))
                extra = {"-S", realm};
        }
        if (servers.empty()) {
            char kdc[128] = "";
            if (VEMOWinIGetKDCIP(kdc, sizeof kdc) == 1) servers = kdc;
            else VEMO_LOG("query domain user/group fail using kdc ip=%s", kdc);
        }
    }
    char domain[256], account[256], password[256];
    if (wins_get_wbinfo_auth_user(domain, sizeof domain, account, sizeof account, password, sizeof password) != 0) {
        // An empty password marks the administrator account as unavailable and leaves the machine
        // account tries.
        password[0] = '\0';
    }
    const bool withAdmin = password[0] && account[0] && d::SafeArgument(account);
    const char *what = m.method.c_str();
    std::string object = m.object[0];
    int ret = 1;
    for (const std::string &entry : d::SplitList(servers, false)) {
        std::string host = d::CutPort(entry);
        if (host.empty() || host == "*" || !d::SafeArgument(host)) continue;
        if (withAdmin) {
            if (Fetch(m, {"-S", host, "-U", account}, tmp, password)) {
                ret = 0;
                break;
            }
            VEMO_LOG("Failed to get %s %s from DC ip %s with domain admin account.", what, object.c_str(),
                     host.c_str());
        }
        if (Fetch(m, {"-S", host, "-P"}, tmp, nullptr)) {
            ret = 0;
            break;
        }
        VEMO_LOG("Failed to get %s %s from DC ip %s with machine account.", what, object.c_str(), host.c_str());
    }
    if (ret != 0 && withAdmin) {
        std::vector<std::string> args{"-U", account};
        args.insert(args.end(), extra.begin(), extra.end());
        if (Fetch(m, args, tmp, password)) ret = 0;
        else VEMO_LOG("Failed to get %s %s with domain admin account.", what, object.c_str());
    }
    if (ret != 0) {
        std::vector<std::string> args{"-P"};
        args.insert(args.end(), extra.begin(), extra.end());
        if (Fetch(m, args, tmp, nullptr)) ret = 0;
        else VEMO_LOG("Failed to get %s %s with machine account.", what, object.c_str());
    }
    // The tries above end with break, not return, so this point is reached after success as well.
    // Unlike a plain memset, explicit_bzero is not optimised away.
    explicit_bzero(password, sizeof password);
    return ret;
}

struct Fetcher {
    pid_t pid;
    std::string upper;
    std::string tmp;
};

// Claims the pid file of the kind, forks one fetcher per domain, waits for them all, moves their
// results over the list files and then rebuilds the database from those lists. Each fetcher writes
// its own temporary file, so the children share no output.
int Build(int kind, SzList *domains)
{
    const d::ListKind &k = *d::KindOf(kind);
    // A running builder of the same kind makes this one give up before it changes anything.
    if (d::TrustedBuilderPid(k.pid_file) > 0) {
        VEMO_LOG("Other process are updating the domain user/group.");
        return -1;
    }
    if (d::WriteBuilderPid(k.pid_file) != 0) return -1;
    // The children inherit this process group, so builder and fetchers can be signalled together.
    if (getpgrp() != getpid() && setpgid(0, 0) != 0) VEMO_LOG("error set PGID:%m");
    // Set up only after the pid file was written, so the early returns above leave another
    // builder's file alone.
    struct RemovePid {
        const char *path;
        ~RemovePid() { vemo::EntryRemove(path); }
    } removePid{k.pid_file};

    char workgroup[256] = "";
    if (wins_workgroup_get(workgroup, sizeof workgroup) != 0) return -1;
    // Used for trusted domains only; FetchOwn picks its own method. It is ads when the machine is
    // joined by ADS and the NT4 setting is off, otherwise rpc.
    const Method m = MethodFor(kind, !(wins_is_ads() == 1 && !Nt4Enum()));
    std::vector<Fetcher> fetchers;
    for (int i = 0; i < domains->nItem && i < kMaxDomains; i++) {
        const char *domain = VLIBCSzListGet(domains, i);
        std::string upper;
        if (!domain || !*domain || !d::Upper(domain, 128, upper) || !d::UsableDomainName(upper)) continue;
        std::string tmp = std::string(k.list_base) + ".tmp." + upper + "." + std::to_string(getpid());
        const bool own = wins_is_own_workgroup(upper.c_str()) == 1;
        char fqdn[256] = "";
        // A trusted domain is reached by its full name, so one without a usable name gets no
        // fetcher.
        if (!own &&
            (wins_trust_domain_fqdn_get(upper.c_str(), fqdn, sizeof fqdn) != 0 || !fqdn[0] || !d::SafeArgument(fqdn)))
            continue;
        pid_t pid = fork();
        if (pid < 0) {
            VEMO_LOG("Failed to fork(). errno=[%d/%m]", errno);
            continue;
        }
        // _exit skips destructors, so a finishing child does not remove the builder's pid file.
        if (pid == 0) _exit(own ? FetchOwn(kind, tmp) : FetchTrusted(m, fqdn, tmp));
        fetchers.push_back({pid, upper, tmp});
    }
    for (const Fetcher &f : fetchers) {
        // A signal can interrupt the wait, which is then repeated; the lists must not be moved
        // while a child still writes.
        while (waitpid(f.pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    for (const Fetcher &f : fetchers) {
        std::string final = std::string(k.list_base) + "." + f.upper;
        // The size of the temporary file decides, not the child's exit status. An empty result
        // leaves the earlier list in place.
        if (NonEmpty(f.tmp) && vemo::EntryRename(f.tmp.c_str(), final.c_str()) != 0) {
            VEMO_LOG("fail mv %s %s\n", f.tmp.c_str(), final.c_str());
            continue;
        }
        vemo::EntryRemove(f.tmp.c_str());
        // AddDomain fails on a list it can't open, and that would stop the whole database, so a
        // domain without a list gets an empty one.
        if (!d::Present(final.c_str())) VLIBCFileTouch(final.c_str());
    }
    if (wins_build_domain_db(kind) != 0) {
        VEMO_LOG_ERRSTATE("Build domain db fail");
        return -1;
    }
    return 0;
}

}  // namespace

extern "C" int wins_domain_ug_build(int kind, SzList **pListDomain)
try {
    if (!VEMO_ARG_OK(((void *)0) != pListDomain, 0)) return -1;
    if (!VEMO_ARG_OK(NULL != *pListDomain, 0)) return -1;
    if (!d::TrustDomainSupported()) return -1;
    // Build dereferences the result of KindOf unchecked, so an unknown kind has to be turned away
    // here.
    if (!d::KindOf(kind)) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    return Build(kind, *pListDomain);
}
VEMO_GUARD_END(-1)
