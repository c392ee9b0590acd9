// wins_trust_domain_list_get: the usable domains of private/domain_list.
#include <stdio.h>
#include <unistd.h>

#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "vemo_domain.h"

// Appends each non-empty line of the domain list file to the caller's list, which must already be
// allocated. A failure midway returns -1 but leaves the names pushed so far in the list.
extern "C" int wins_trust_domain_list_get(SzList **pListTrust)
try {
    if (!VEMO_ARG_OK(((void *)0) != pListTrust, 0)) return -1;
    if (!VEMO_ARG_OK(NULL != *pListTrust, 0)) return -1;
    namespace d = vemo::domain;
    if (!d::TrustDomainSupported()) return -1;
    // The file is built on first use. The builder call can also return 0 without writing it, so
    // the open below is still checked.
    if (!d::Present(d::kDomainList) && wins_get_all_trust_domain() != 0) return -1;
    FILE *fp = vemo::OpenTextFile(d::kDomainList);
    if (!fp) {
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }
    std::string line;
    int ret = 0;
    while (vemo::ReadLine(fp, line)) {
        std::string domain(d::CutLineEnd(line));
        if (domain.empty()) continue;
        if (VLIBCSzListPush(pListTrust, domain.c_str()) < 0) {
            VEMO_LOG_ERRSTATE("VLIBCSzListPush failed!! ");
            ret = -1;
            break;
        }
    }
    // The loop ends alike at the end of the file and on a read error; only ferror tells a short
    // list from a full one.
    if (ferror(fp)) {
        VEMO_SET_ERR(VLIBERR_READ);
        ret = -1;
    }
    fclose(fp);
    return ret;
}
VEMO_GUARD_END(-1)
