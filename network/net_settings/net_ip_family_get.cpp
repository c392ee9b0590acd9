// net_ip_family_get: whether a text is an IPv4 or an IPv6 literal.
#include <arpa/inet.h>
#include <sys/socket.h>

#include "vemo_net.h"

extern "C" int net_ip_family_get(const char *szText)
{
    if (!szText) return 0;
    unsigned char buf[16];
    if (inet_pton(AF_INET, szText, buf) == 1) return AF_INET;
    if (inet_pton(AF_INET6, szText, buf) == 1) return AF_INET6;
    return 0;
}
