// wins_trust_domain_name_get: the trusted domain behind a DNS name.
#include <unistd.h>

#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_domain.h"
#include "vemo_samba_state.h"
#include "vlibc_file.h"

// Does the reverse of wins_trust_domain_fqdn_get on the same trust info file: here the DNS name is
// itself a key, and its value is the domain name.
extern "C" int wins_trust_domain_name_get(const char *szFQDN, char *szDomain, size_t cbDomain)
try {
    if (!VEMO_ARG_OK(((void *)0) != szFQDN, 0)) return -1;
    if (!VEMO_ARG_OK('\0' != *szFQDN, 0)) return -1;
    if (!VEMO_ARG_OK(((void *)0) != szDomain, 0)) return -1;
    if (!VEMO_ARG_OK(0 < cbDomain, cbDomain)) return -1;
    namespace d = vemo::domain;
    if (!d::TrustInfoReady(VEMO_HERE)) return -1;
    std::string upper;
    // The key is looked up in upper case, so the caller's spelling does not matter.
    if (!d::Upper(szFQDN, 256, upper)) return -1;
    // A result of 1 or less counts as not found.
    return VLIBCFileGetKeyValue(d::kTrustInfo, upper.c_str(), szDomain, cbDomain, 0) > 1 ? 0 : -1;
}
VEMO_GUARD_END(-1)
