// CheckDNSHostConflict: whether the DNS name the box would get in the
// domain already points at another machine.
#include <string.h>

#include <string>

#include "private/vemo_log.h"
#include "vemo_net.h"
#include "vemo_win_join.h"

// Resolves the host name joined with the domain and compares the answers with the address of each
// local interface. The result is 1 when the name resolves but no local address matches, 0 when one
// matches or the name doesn't resolve, and -1 when this can't be decided.
extern "C" int CheckDNSHostConflict(const char *szDnsName)
{
    if (!szDnsName || !*szDnsName) return -1;
    char host[64] = "";
    if (wins_host_name_get(host) < 0) {
        VEMO_LOG("can't get HostName");
        return -1;
    }
    std::string fqdn = std::string(host) + "." + szDnsName;
    NET_ADDR addrs[20];
    int found = net_resolve_host(fqdn.c_str(), addrs, 20, 0);
    if (found <= 0) return 0;
    // The count bounds the loop over addrs below, so it may not exceed the array's size.
    if (found > 20) found = 20;
    NET_IF_INFO ifs[NET_IF_MAX];
    memset(ifs, 0, sizeof ifs);
    int count = VLIBNetGetInterfaceInfo(ifs, NET_IF_MAX, NET_IF_LOGICAL);
    if (count <= 0) {
        VEMO_LOG("No net interface found.\n");
        return -1;
    }
    for (int i = 0; i < count && i < NET_IF_MAX; i++) {
        char ip[256] = "";
        int got = net_lnx_get_ip(ifs[i].szName, ip, sizeof ip);
        // An interface whose address can't be read ends the check, unless an earlier one has
        // already matched.
        if (got != 1) {
            VEMO_LOG("%s(%d) VEMOILnxGetIP failed.(%X)", "CheckDNSHostConflict", __LINE__, VLIBCErrorStateCode());
            return -1;
        }
        for (int a = 0; a < found; a++) {
            if (strcmp(ip, addrs[a].szAddr) == 0) return 0;
        }
    }
    return 1;
}
