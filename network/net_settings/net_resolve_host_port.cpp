// net_resolve_host_port: the addresses of a host name, DNS first and the
// NetBIOS name lookup as the fallback.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>

#include <new>
#include <string>
#include <vector>

#include "private/vemo_errkeep.h"
#include "vemo_nmblookup.h"
#include "vemo_net.h"

namespace {

// Fills at most max records and returns how many there are. With five addresses and a max of 2,
// the result is 5 if count_all is set and 2 if not, so a caller using count_all must not take the
// result as the number of filled records.
int Resolve(const char *szHost, int port, NET_ADDR *pAddrs, int max, int count_all)
{
    // Without an array the capacity is zero, so no record is ever written and the call can only
    // count.
    if (!pAddrs || max < 0) max = 0;
    if (max > 0) memset(pAddrs, 0, sizeof(NET_ADDR) * static_cast<size_t>(max));

    struct addrinfo hints;
    memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_UNSPEC;
    // Asking for one socket type keeps getaddrinfo from repeating each address for stream,
    // datagram and raw sockets.
    hints.ai_socktype = SOCK_STREAM;
    // A port of -1, as net_resolve_host passes, means no service at all.
    std::string service = port != -1 ? std::to_string(port) : std::string();
    struct addrinfo *res = nullptr;
    int count = 0;
    if (getaddrinfo(szHost, port != -1 ? service.c_str() : nullptr, &hints, &res) == 0) {
        for (struct addrinfo *ai = res; ai; ai = ai->ai_next) {
            if (ai->ai_family != AF_INET && ai->ai_family != AF_INET6) continue;
            if (count >= max) {
                if (!count_all) break;
                count++;
                continue;
            }
            NET_ADDR &a = pAddrs[count];
            const void *src =
                ai->ai_family == AF_INET
                    ? static_cast<const void *>(&reinterpret_cast<struct sockaddr_in *>(ai->ai_addr)->sin_addr)
                    : static_cast<const void *>(&reinterpret_cast<struct sockaddr_in6 *>(ai->ai_addr)->sin6_addr);
            if (!inet_ntop(ai->ai_family, src, a.szAddr, sizeof a.szAddr)) continue;
            a.family = ai->ai_family == AF_INET ? NET_ADDR_IPV4 : NET_ADDR_IPV6;
            // Raised only after the conversion worked, so the next address reuses the slot of a
            // failed one.
            count++;
        }
        freeaddrinfo(res);
    }
    if (count > 0) return count;

    // A NetBIOS name has neither a domain part nor an IPv6 colon.
    if (strchr(szHost, '.') || strchr(szHost, ':')) return 0;
    count = 0;
    for (const std::string &ip : vemo::NmbLookup(szHost)) {
        if (count >= max) {
            if (!count_all) break;
            count++;
            continue;
        }
        NET_ADDR &a = pAddrs[count++];
        // The last byte is never copied over and is still zero from the memset in front, which
        // terminates the text.
        strncpy(a.szAddr, ip.c_str(), sizeof a.szAddr - 1);
        a.family = NET_ADDR_IPV4;
    }
    return count;
}

}  // namespace

extern "C" int net_resolve_host_port(const char *szHost, int port, NET_ADDR *pAddrs, int max, int count_all)
{
    if (!szHost) return 0;
    // The resolver answers by its count alone and leaves the error state as
    // the caller had it.
    vemo::ErrorStateKeeper keep;
    try {
        return Resolve(szHost, port, pAddrs, max, count_all);
    } catch (const std::bad_alloc &) {
        return 0;
    }
}
