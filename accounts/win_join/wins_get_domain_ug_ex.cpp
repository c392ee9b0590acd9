// wins_get_domain_ug_ex: starts a detached builder of one kind's domain
// lists.
#include <errno.h>
#include <unistd.h>

#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_domain.h"
#include "vlibc_proc.h"

// Gathers the domain names, either the one given or the whole trusted list, and forks a child that
// hands them to wins_domain_ug_build. The parent returns 0 once the fork succeeds, so a failed
// build shows only in the log. A builder already running for this kind also gives 0, and no second
// one is started.
extern "C" int wins_get_domain_ug_ex(int kind, const char *szDomain)
{
    namespace d = vemo::domain;
    if (!d::TrustDomainSupported()) return -1;
    const d::ListKind *k = d::KindOf(kind);
    if (!k) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    SzList *domains = VLIBCSzListAlloc(1024);
    if (!domains) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return -1;
    }
    int ret = vemo::Guarded(-1, VEMO_HERE, [&] {
        if (szDomain) {
            if (VLIBCSzListPush(&domains, szDomain) < 0) return -1;
        } else if (wins_trust_domain_list_get(&domains) != 0) {
            return -1;
        }
        if (d::TrustedBuilderPid(k->pid_file) > 0) return 0;
        if (!szDomain) {
            // Only a full rebuild removes the old lists; a build of one domain must leave those of
            // the others. The prefix is what follows the last slash, so "a/b/users." gives
            // "users.", and a base without a slash is used whole.
            std::string base(k->list_base);
            d::RemoveByPrefix(base.substr(base.rfind('/') + 1));
        }
        int forked = VLIBCProcForkNoWaitChild();
        if (forked < 0) {
            VEMO_LOG("Failed to fork(). errno=[%d/%m]", errno);
            return -1;
        }
        if (forked == 0) {
            int rc = wins_domain_ug_build(kind, &domains);
            if (rc != 0) VEMO_LOG("query domain user/group fail using specify domain=%s", szDomain ? szDomain : "");
            // The child must not return into the caller's code, and _exit keeps it from flushing
            // stdio buffers copied from the parent.
            _exit(rc == 0 ? 0 : 1);
        }
        VEMO_LOG_PRI(LOG_INFO, "domain %s starts building.", k->what);
        return 0;
    });
    VLIBCSzListFree(domains);
    return ret;
}
