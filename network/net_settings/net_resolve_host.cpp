// net_resolve_host: the addresses of a host name.
#include "vemo_net.h"

extern "C" int net_resolve_host(const char *szHost, NET_ADDR *pAddrs, int max, int count_all)
{
    return net_resolve_host_port(szHost, -1, pAddrs, max, count_all);
}
