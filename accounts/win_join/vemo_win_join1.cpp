// VEMOWinJoin1: takes the box into a Windows domain (ADS, else RPC) or back
// to a workgroup, with backups restored on failure, Samba stopped and
// started around the change, the "dirsvs" plug-ins told and every step
// recorded in /var/log/winlock.state.
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "private/vemo_dir_fd.h"
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_domain.h"
#include "vemo_net.h"
#include "vemo_nss.h"
#include "vemo_plugin.h"
#include "vemo_samba_state.h"
#include "vlibc_proc.h"

namespace {

namespace d = vemo::domain;

// Join drives the change: it notes the old state, checks the request, copies it into a Work and
// makes backups before it takes the workgroup or the domain way. For a domain, AdsJoin runs first
// and RpcJoin only after it reports Failed; both fill gaps in w.req that later steps read. In that
// branch Samba is stopped only once the join has worked, which decides between FailBeforeStop and
// FailAfterStop. The follow-ups and plug-in events come last, when the new state can be queried.
const char kEtc[] = "/usr/vemo/etc/";
const char kPrivate[] = "/usr/vemo/etc/private/";
const char kUnreachable[] = "445/tcp is unreachable for DC. Please check the network and firewall settings.";

std::string Etc(const char *name) { return std::string(kEtc) + name; }
std::string Priv(const char *name) { return std::string(kPrivate) + name; }

// The join's own copy of the request.
struct Work {
    // The request below holds bare pointers into these strings, so a Work is passed by reference:
    // in a copy they would still point into the first one.
    std::string domain, account;
    d::Secret password;
    VEMO_WIN_JOIN req{};
};

// Unreachable is kept apart from Failed because it means the join steps worked but the controller
// doesn't answer, so an RPC attempt isn't made.
enum class Outcome { Ok, Failed, Unreachable };

bool Has(const char *text, char c) { return strchr(text, c) != nullptr; }

// A request text that would add lines or sections to a configuration
// file, or stand as an option of a tool.
bool Refused(const VEMO_WIN_JOIN *p)
{
    for (const char *text : {p->szDomain, p->szAccount, p->szRealm, p->szNetBiosDomain, p->szDCList}) {
        if (!d::SafeConfText(text) || !d::SafeArgument(text)) return true;
    }
    // The loop above sees only the first character of the whole list: "dc1,-x" passes there and is
    // refused here.
    for (const std::string &entry : d::SplitList(p->szDCList, true)) {
        if (!d::SafeArgument(entry)) return true;
    }
    // Samba's tools read "user%password" as one argument, so a '%' would cut the account name.
    return Has(p->szAccount, '%');
}

// Runs a program in a detached child of its own session.
template <typename Body>
void Detached(Body body)
{
    // Only the child gets 0; the parent, and a failed fork, return here.
    if (VLIBCProcForkNoWaitChild() != 0) return;
    setsid();
    // _exit ends the child without running exit handlers or flushing stdio buffers inherited from
    // the parent.
    _exit(body());
}

bool ControllerAnswers(const char *serverKey, const char *timeKey)
{
    char dc[256] = "";
    // With no controller name on record there is nothing to probe, and that doesn't fail the join.
    if (wins_domain_info_dc_get(serverKey, timeKey, dc, sizeof dc) != 1) return true;
    if (net_is_connected(dc, 445, 5) == 1) return true;
    VEMO_LOG("445/tcp for DC [%s] is unreachable. Please check your network or firewall settings.", dc);
    wins_state1set("VEMOWinJoin1", kUnreachable);
    return false;
}

// An empty list or one with a '*', such as "dc1,*", leaves the choice of controller open; only
// then do the joins look elsewhere for the NetBIOS name.
bool ListHasAny(const VEMO_WIN_JOIN &r) { return !r.szDCList[0] || Has(r.szDCList, '*'); }

Outcome AdsJoin(Work &w)
{
    VEMO_WIN_JOIN &r = w.req;
    VEMO_LOG("Use ads join");
    if (!r.szDomain[0] || !r.szAccount[0] || !r.szPassword[0]) {
        VEMO_LOG("ads join:invalid parameter");
        return Outcome::Failed;
    }
    // Three sources for the realm, in this order: the request, a lookup, and the domain name
    // itself if it has a dot.
    if (r.szRealm[0]) {
        VEMO_LOG("ads join: use FQDN=%s", r.szRealm);
    } else if (WINIGetRealm(&r) == 0) {
        VEMO_LOG("ads join: get FQDN=%s", r.szRealm);
    } else if (Has(r.szDomain, '.')) {
        d::CopyOut(r.szRealm, sizeof r.szRealm, r.szDomain);
        VEMO_LOG("ads join: use FQDN=%s", r.szRealm);
    } else {
        VEMO_LOGF("ads get FQDN name fail");
        return Outcome::Failed;
    }
    // The first call writes the file that the second reads. A failure isn't fatal: the empty
    // szKDCIP makes the steps below pass over it.
    if (VEMOWinISearchLDAP(r.szRealm) == 1 && VEMOWinIGetKDCIP(r.szKDCIP, sizeof r.szKDCIP) == 1) {
        VEMO_LOG("ads join: get dc ip=%s", r.szKDCIP);
    } else {
        r.szKDCIP[0] = '\0';
        VEMO_LOG("ads join: dc ip failed");
    }
    if (r.szNetBiosDomain[0]) {
        VEMO_LOG("ads join: use domain netbios name=%s", r.szNetBiosDomain);
    } else if (r.szDCList[0] && WINIWorkgroup(r.szNetBiosDomain, sizeof r.szNetBiosDomain, r.szDCList) == 0) {
        VEMO_LOG("ads join: get domain netbios name=%s", r.szNetBiosDomain);
    }
    // Asks the servers just found, then the realm. With a fixed list the name may stay empty here
    // and the join still goes on.
    if (!r.szNetBiosDomain[0] && ListHasAny(r)) {
        bool got = r.szKDCIP[0] && WINIWorkgroup(r.szNetBiosDomain, sizeof r.szNetBiosDomain, r.szKDCIP) == 0;
        if (!got && WINIWorkgroup(r.szNetBiosDomain, sizeof r.szNetBiosDomain, r.szRealm) != 0) {
            r.szNetBiosDomain[0] = '\0';
            VEMO_LOG("ads join: query netbios name failed");
            return Outcome::Failed;
        }
    }
    if (r.szNetBiosDomain[0] && wins_host_name_clash(r.szNetBiosDomain)) {
        wins_state1set("WINIAdsJoin", "Invalid workgroup name.");
        return Outcome::Failed;
    }
    // A conflict is only logged and doesn't stop the join.
    if (CheckDNSHostConflict(r.szRealm) == 1) {
        VEMO_LOG("DNS server exist [%s] record, but it seems like an another client", r.szRealm);
    }
    // The second login, without the address, is tried only when the list has a '*'; a fixed or
    // empty list fails at once.
    if (WINIDoKrb5Login(&r, 1) != 0) {
        if (!Has(r.szDCList, '*')) {
            VEMO_LOG("krb5 login with ip failed");
            return Outcome::Failed;
        }
        if (WINIDoKrb5Login(&r, 0) != 0) {
            VEMO_LOG("krb5 login without ip failed");
            return Outcome::Failed;
        }
    }
    // The variant with 1 runs only if the one with 0 failed, so Failed needs both to fail.
    if (WINIAdsJoinSetConf(&r, 0) != 0 && WINIAdsJoinSetConf(&r, 1) != 0) return Outcome::Failed;
    if (!ControllerAnswers("ads:dc_name", "ads:mtime")) return Outcome::Unreachable;
    return Outcome::Ok;
}

Outcome RpcJoin(Work &w)
{
    // This is the request as AdsJoin left it, so realm, server addresses and NetBIOS name may
    // already be filled in.
    VEMO_WIN_JOIN &r = w.req;
    VEMO_LOG("Use rpc join");
    if (!r.szDomain[0] || !r.szAccount[0] || !r.szPassword[0]) {
        VEMO_LOG("rpc join:invalid parameter");
        return Outcome::Failed;
    }
    if (r.szNetBiosDomain[0]) {
        VEMO_LOG("rpc join: use NetBios name=%s", r.szNetBiosDomain);
    } else if (r.szDCList[0] && WINIWorkgroup(r.szNetBiosDomain, sizeof r.szNetBiosDomain, r.szDCList) == 0) {
        VEMO_LOG("rpc join: get domain netbios name=%s", r.szNetBiosDomain);
    }
    if (!r.szNetBiosDomain[0] && ListHasAny(r)) {
        // A name without a dot serves as the NetBIOS name itself. Otherwise the known servers are
        // asked, or the realm if there are none; a failed query only leaves the name empty, while
        // having neither source ends the join.
        if (!Has(r.szDomain, '.')) {
            d::CopyOut(r.szNetBiosDomain, sizeof r.szNetBiosDomain, r.szDomain);
            VEMO_LOG("rpc join: use NetBios name=%s", r.szNetBiosDomain);
        } else if (r.szKDCIP[0]) {
            if (WINIWorkgroup(r.szNetBiosDomain, sizeof r.szNetBiosDomain, r.szKDCIP) != 0) r.szNetBiosDomain[0] = 0;
        } else if (r.szRealm[0]) {
            if (WINIWorkgroup(r.szNetBiosDomain, sizeof r.szNetBiosDomain, r.szRealm) != 0) r.szNetBiosDomain[0] = 0;
        } else {
            VEMO_LOG("rpc join: query netbios name failed");
            return Outcome::Failed;
        }
    }
    if (r.szNetBiosDomain[0] && wins_host_name_clash(r.szNetBiosDomain)) {
        wins_state1set("WININt4Join", "Invalid workgroup name.");
        return Outcome::Failed;
    }
    vemo::RunOptions lookup;
    lookup.output_file = d::kPdcIp;
    // The "pdc" lookup is a second try into the same output file. Its result isn't tested, so the
    // join goes on without an answer.
    if (d::Run({d::kNet, "lookup", "dc", r.szNetBiosDomain}, lookup) != 0) {
        d::Run({d::kNet, "lookup", "pdc", r.szNetBiosDomain}, lookup);
    }
    if (WINICheckAndJoinDomain(&r, 0, 0) != 0) {
        VEMO_LOGF("rpc join failed\n");
        return Outcome::Failed;
    }
    // Comes after the join itself, so a refused join doesn't get its settings into smb.conf.
    if (ErrWINISmbConfModify1(&r, 0, 0) != 0) {
        VEMO_LOGF("modify configuration failed\n");
        wins_state1set("WININt4Join", "Error System.");
        return Outcome::Failed;
    }
    if (!ControllerAnswers("rpc:desthost", "rpc:mtime")) return Outcome::Unreachable;
    return Outcome::Ok;
}

int Restore()
{
    VEMO_LOGF(", Restore");
    std::string conf = Etc("smb.conf");
    // Without a backup smb.conf stays in place, unlike the files in the loop below, which are then
    // removed.
    if (d::Present((conf + ".bak").c_str())) vemo::EntryRename((conf + ".bak").c_str(), conf.c_str());
    for (const char *name : {"workgroup", "domain_user", "domain_group"}) {
        std::string file = Priv(name);
        std::string bak = file + ".bak";
        if (d::Present(bak.c_str())) vemo::EntryRename(bak.c_str(), file.c_str());
        else vemo::EntryRemove(file.c_str());
    }
    // The fixed -1 lets a caller return the result of Restore as its own.
    return -1;
}

// A failed domain join: the controller diagnosis runs apart, the old
// configuration comes back and Samba is left as it was.
int FailBeforeStop(const Work &w)
{
    std::string netbios = w.req.szNetBiosDomain, realm = w.req.szRealm;
    // The child has its own copy of the memory after the fork, so the captured references hold
    // there even when this function has returned in the parent.
    Detached([&] {
        d::Run({d::kDcTest, netbios, realm});
        return 0;
    });
    return Restore();
}

int FailAfterStop(bool stopped)
{
    wins_state1set("VEMOWinJoin1", "Error System.");
    Restore();
    // Samba starts only after Restore, so that it reads the old configuration. When stopping it
    // was the step that failed, stopped is false and no start is made.
    if (stopped) VemoWinNetwork(1);
    return -1;
}

void SendEvent(const char *event, const char *domain)
{
    PLUGIN_HANDLE h;
    // plugin_exit also runs after a failed init, so the handle needs defined contents from the
    // beginning.
    memset(&h, 0, sizeof h);
    if (plugin_init("dirsvs", event, &h) != 0) {
        VEMO_LOG("failed Init Plugins");
        plugin_exit(&h);
        return;
    }
    plugin_set_arg(&h, "TYPE", "domain");
    plugin_set_arg(&h, "DOMAIN", domain);
    plugin_set_arg_int(&h, "RESULT", 0);
    plugin_action(PLUGIN_POST, &h);
    plugin_exit(&h);
}

void Events(bool oldIn, const std::string &oldName, bool oldSidKnown, const std::string &oldSid)
{
    char name[256] = "";
    int nowIn = 0;
    if (WINIQuery1(name, sizeof name, &nowIn, nullptr) != 0) {
        VEMO_LOG("Failed to get domain info.");
        return;
    }
    char sid[1024] = "";
    if (nowIn && wins_domsid_get(sid, sizeof sid) < 0) {
        VEMO_LOG("Failed to get domain sid.");
        return;
    }
    // Staying in the same domain sends nothing. The SID decides if the old one is known, so a new
    // name with the same SID counts as the same domain; otherwise the names are compared. Going
    // from domain A to B sends a leave for A and then a join for B.
    if (oldIn && nowIn && (oldSidKnown ? oldSid == sid : oldName == name)) return;
    if (oldIn) SendEvent("dirsvs_leave", oldName.c_str());
    if (nowIn) SendEvent("dirsvs_join", name);
}

// After a domain join: the winbind account, fresh domain lists and the
// Samba databases' backup, the last two in the background.
void DomainFollowUps(const Work &w)
{
    wins_set_wbinfo_auth_user(w.req.szDomain, w.req.szAccount, w.req.szPassword);
    // The builders must be gone before the files are removed, or a running one could write lists
    // of the old domain again.
    d::StopBuilder(d::KindOf(0)->pid_file);
    d::StopBuilder(d::KindOf(1)->pid_file);
    vemo::EntryRemove(d::kDomainList);
    d::RemoveByPrefix(".db.domain_user");
    d::RemoveByPrefix(".db.domain_group");
    wins_get_all_trust_domain();
    int forked = VLIBCProcForkNoWaitChild();
    if (forked < 0) {
        VEMO_LOG("fork process to get domain user/group info fail");
        return;
    }
    // The parent goes back to finish the join, while the child does the slow work below.
    if (forked > 0) return;
    setsid();
    int tries = 0;
    while (!VLIBCProcIsProcAlive("winbindd")) {
        // The fifth failed check ends the wait, after four sleeps of one second, and the refresh
        // is tried even so.
        if (++tries >= 5) {
            VEMO_LOG("waitting winbindd start error");
            break;
        }
        sleep(1);
    }
    // Forced with 1, so the age of the existing lists plays no part.
    group_domain_list_refresh(1);
    user_domain_list_refresh(1);
    VEMO_LOG("backup tdb");
    d::Run({d::kSambaRc, "bkptdb"});
    // The child has to end here; a return would make it run the rest of Join a second time.
    _exit(0);
}

int Join(const VEMO_WIN_JOIN *pJoin)
{
    char oldName[256] = "";
    int oldIn = 0;
    // Read before anything changes, because Events compares this old state with the new one at the
    // end.
    if (WINIQuery1(oldName, sizeof oldName, &oldIn, nullptr) != 0) {
        VEMO_LOG("Failed to get domain info.");
        return -1;
    }
    char oldSid[1024] = "";
    const bool oldSidKnown = oldIn && wins_domsid_get(oldSid, sizeof oldSid) == 1;

    // The null tests must stay in front of Refused, which reads these texts.
    if (!pJoin->szDomain || !pJoin->szAccount || !pJoin->szPassword || Refused(pJoin)) {
        VEMO_LOGF("bad parameters");
        wins_state1set("VEMOWinJoin1", "Error System.");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    Work w;
    if (!d::Upper(pJoin->szDomain, 1024, w.domain)) {
        VEMO_LOGF("VLIBCUnicodeUTF8StrUpper error:%x\n", VLIBCErrorStateCode());
        wins_state1set("VEMOWinJoin1", "Error System.");
        return -1;
    }
    std::string realm, netbios;
    // Unlike the domain name above, a failure for these two is only logged and the join goes on.
    if (!d::Upper(pJoin->szRealm, 256, realm)) VEMO_LOGF("VLIBCUnicodeUTF8StrUpper error:%x\n", VLIBCErrorStateCode());
    if (!d::Upper(pJoin->szNetBiosDomain, 128, netbios))
        VEMO_LOGF("VLIBCUnicodeUTF8StrUpper error:%x\n", VLIBCErrorStateCode());
    w.account = d::CutAccount(pJoin->szAccount);
    w.password.text() = pJoin->szPassword;
    VEMO_WIN_JOIN &r = w.req;
    r.blJoinDomain = pJoin->blJoinDomain;
    r.blKeepService = pJoin->blKeepService;
    // The pointers are taken once the strings have their final contents; changing a string after
    // this could leave its pointer dangling.
    r.szDomain = w.domain.c_str();
    r.szAccount = w.account.c_str();
    r.szPassword = w.password.text().c_str();
    // Reads at most 127 bytes, so the list needs no terminator within that range.
    d::CopyOut(r.szDCList, sizeof r.szDCList, std::string(pJoin->szDCList, strnlen(pJoin->szDCList, 127)));
    d::CopyOut(r.szRealm, sizeof r.szRealm, realm);
    d::CopyOut(r.szNetBiosDomain, sizeof r.szNetBiosDomain, netbios);

    // Backups of an earlier run go first, or Restore could bring back a configuration older than
    // the present one.
    for (const char *stale : {"smb.conf.bak", "private/workgroup.bak", "private/domain_user.bak",
                              "private/domain_group.bak", "private/last_join_info"}) {
        vemo::EntryRemove(Etc(stale).c_str());
    }
    for (const char *name : {"smb.conf", "private/workgroup", "private/domain_group_member"}) {
        std::string from = Etc(name), to = from + ".bak";
        // Only smb.conf has to exist: the others are skipped when absent, but for smb.conf the
        // failed copy ends the join.
        if (strcmp(name, "smb.conf") != 0 && !d::Present(from.c_str())) continue;
        if (!d::CopyFile(from.c_str(), to.c_str())) {
            VEMO_LOG_RAW(LOG_ERR, "run system [cp %s %s] failed! return value is [%d]\n", from.c_str(), to.c_str(), -1);
            VEMO_LOGF("backup files failed\n");
            wins_state1set("VEMOWinJoin1", "Error System.");
            VEMO_SET_ERR(VLIBERR_COPY);
            return -1;
        }
    }

    if (!r.blJoinDomain) {
        // Tested before Samba is stopped or a setting changed, so a plain -1 is enough and nothing
        // has to be restored.
        if (strpbrk(r.szDomain, ";=\"><*+:\\|?,[]/")) {
            VEMO_LOGF("bad parameters\n");
            wins_state1set("VEMOWinJoin1", "Invalid workgroup name.");
            VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
            return -1;
        }
        if (!r.blKeepService && VemoWinNetwork(0) != 1) {
            VEMO_LOGF("win network error:%x", VLIBCErrorStateCode());
            wins_state1set("VEMOWinJoin1", "Error System.");
            return -1;
        }
        if (wins_nss_switch(0) != 0) {
            VEMO_LOGF("modify nsswitch failed");
            return FailAfterStop(true);
        }
        if (ErrWINISmbConfModify1(&r, 0, 0) != 0) {
            VEMO_LOGF("modify smb failed:%x", VLIBCErrorStateCode());
            return FailAfterStop(true);
        }
    } else {
        VEMO_LOG("specify domain name=%s", r.szDomain);
        // The domain "CORP" is then its own NetBIOS name, and neither join has to query for it.
        if (!Has(r.szDomain, '.') && !r.szNetBiosDomain[0]) d::CopyOut(r.szNetBiosDomain, 128, r.szDomain);
        Outcome done = AdsJoin(w);
        // An Unreachable result skips RPC and goes to the failure path on the next line.
        if (done == Outcome::Failed) done = RpcJoin(w);
        if (done != Outcome::Ok) return FailBeforeStop(w);
        if (VemoWinNetwork(0) != 1) {
            VEMO_LOGF("stop samba service failed\n");
            wins_state1set("VEMOWinJoin1", "Error System.");
            // Passes false because Samba was not stopped, so no start is wanted.
            return FailAfterStop(false);
        }
        sleep(1);
        if (wins_nss_switch(1) != 0) {
            VEMO_LOGF("modify nsswitch failed\n");
            return FailAfterStop(true);
        }
    }

    // On failure the old configuration is restored and a second start is made with it.
    if (!r.blKeepService && VemoWinNetwork(1) != 1) {
        VEMO_LOGF("VemoWinNetwork fail");
        return FailAfterStop(true);
    }
    if (r.blJoinDomain) DomainFollowUps(w);
    vemo::EntryRemove(Priv(".cannot_connect_to_dc").c_str());
    Events(oldIn, oldName, oldSidKnown, oldSid);
    // At this point the change is done, so a failure to save the flag is logged and the result
    // stays 0.
    if (wins_domain_joined_set(r.blJoinDomain) != 0) {
        VEMO_LOG_ERRSTATE("Failed to save domain info.");
    }
    wins_state1set("VEMOWinJoin1", "success");
    return 0;
}

}  // namespace

extern "C" int VEMOWinJoin1(const VEMO_WIN_JOIN *pJoin)
try {
    // Recorded before the null test, so that even a refused call leaves a trace in the state log.
    wins_state1set("VEMOWinJoin1", "start");
    if (!pJoin) {
        VEMO_LOGF("bad parameters");
        wins_state1set("VEMOWinJoin1", "Error System.");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    return Join(pJoin);
}
VEMO_GUARD_END(-1)
