// wins_trust_domain_fqdn_get: the DNS name of a trusted domain.
#include <unistd.h>

#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_domain.h"
#include "vemo_samba_state.h"
#include "vlibc_file.h"

// Looks up the "FQDN" key in the section of the trust info file that bears the domain's name. All
// arguments are checked first, and the file must be ready before it is read.
extern "C" int wins_trust_domain_fqdn_get(const char *szDomain, char *szFQDN, size_t cbFQDN)
try {
    if (!VEMO_ARG_OK(((void *)0) != szDomain, 0)) return -1;
    if (!VEMO_ARG_OK('\0' != *szDomain, 0)) return -1;
    if (!VEMO_ARG_OK(((void *)0) != szFQDN, 0)) return -1;
    if (!VEMO_ARG_OK(0 < cbFQDN, cbFQDN)) return -1;
    namespace d = vemo::domain;
    if (!d::TrustInfoReady(VEMO_HERE)) return -1;
    std::string upper;
    // The section is looked up in upper case, so "corp" and "CORP" find the same one.
    if (!d::Upper(szDomain, 256, upper)) return -1;
    return VLIBCFileGetSectionValue(d::kTrustInfo, upper.c_str(), "FQDN", szFQDN, cbFQDN) == 0 ? 0 : -1;
}
VEMO_GUARD_END(-1)
