// UpdateDomainDNS: applies the DNS server an old build kept for the domain as
// the one static DNS server.
#include "private/vemo_log.h"
#include "updater/migration/config_update_steps.h"
#include "vemo_net.h"
#include "vlibc_error.h"
#include "vlibc_file.h"
#include "vlibc_info.h"

extern "C" int UpdateDomainDNS(void)
{
    char szDns[32] = {};
    if (VLIBCFileGetKeyValue(VLIBC_INFO_CONF, "domain_dns", szDns, sizeof szDns, 0) <= 0) {
        VLIBCFileRemoveKey(VLIBC_INFO_CONF, "domain_dns");
        return 0;
    }
    int ret = net_dns_set(szDns);
    // A rejected address will never be written: drop it too. A failed write
    // keeps the key for the next try.
    if (ret == 0 || VLIBCErrorStateCode() == VLIBERR_BAD_PARAMETER) {
        if (ret != 0) VEMO_LOG("domain_dns [%s] is no valid DNS server, removed", szDns);
        VLIBCFileRemoveKey(VLIBC_INFO_CONF, "domain_dns");
    }
    return ret;
}
