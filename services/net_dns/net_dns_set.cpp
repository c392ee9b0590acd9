// net_dns_set: one server as the whole static DNS list.
#include "private/vemo_log.h"
#include "vemo_net.h"
#include "vlibc_szlist.h"

// Validates the address, wraps it in a temporary one-item list and hands it to net_dns_list_set,
// so any earlier servers are replaced. The list is freed on success and failure alike.
extern "C" int net_dns_set(const char *szServer)
{
    if (!szServer || !*szServer || !net_ip_family_get(szServer)) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    SzList *pList = VLIBCSzListAlloc(512);
    if (!pList) return -1;
    int ret = -1;
    if (VLIBCSzListPush(&pList, szServer) >= 0) ret = net_dns_list_set(pList);
    VLIBCSzListFree(pList);
    return ret;
}
