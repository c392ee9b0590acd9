// net_is_connected: whether a TCP port of a host can be reached in time.
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/select.h>
#include <sys/socket.h>

#include <new>
#include <string>

#include "private/vemo_errkeep.h"
#include "private/vemo_fd.h"
#include "private/vemo_log.h"
#include "vemo_nmblookup.h"
#include "vemo_net.h"

namespace {

// One attempt: a non-blocking connect that must complete within `timeout`
// seconds. The socket stays in `fd` until the next attempt or the end.
bool TryConnect(int family, int socktype, int protocol, const struct sockaddr *addr, socklen_t addrlen, int timeout,
                vemo::UniqueFd &fd)
{
    // Resetting the shared descriptor here drops the socket of the attempt before, so at most one
    // is held at a time.
    fd.reset(socket(family, socktype | SOCK_CLOEXEC, protocol));
    // An fd_set has room only for descriptors below FD_SETSIZE; FD_SET on a larger one would write
    // past the set.
    if (!fd.valid() || fd.get() >= FD_SETSIZE) return false;
    int fl = fcntl(fd.get(), F_GETFL);
    // Non-blocking mode has to be on before connect, or the kernel's own connect timeout would
    // apply instead of the caller's.
    if (fl < 0 || fcntl(fd.get(), F_SETFL, fl | O_NONBLOCK) != 0) return false;
    if (connect(fd.get(), addr, addrlen) == 0) return true;
    if (errno != EINPROGRESS) return false;

    fd_set rset, wset, eset;
    FD_ZERO(&rset);
    FD_SET(fd.get(), &rset);
    wset = rset;
    eset = rset;
    // The wait applies to each address: three silent addresses with a timeout of 5 can take 15
    // seconds, besides the name lookups. Zero makes select poll once.
    struct timeval tv = {timeout, 0};
    if (select(fd.get() + 1, &rset, &wset, &eset, &tv) <= 0) return false;
    // A refused connect also makes the socket writable, so select alone proves nothing; the helper
    // reads the socket's pending error.
    if (!net_socket_is_connected(fd.get(), &rset, &wset)) return false;
    // The result of this one-byte send is ignored, and MSG_NOSIGNAL keeps a closed peer from
    // raising SIGPIPE.
    const char zero = 0;
    (void)send(fd.get(), &zero, 1, MSG_NOSIGNAL);
    return true;
}

bool Connected(const char *szHost, int port, int timeout)
{
    std::string service = std::to_string(port);
    vemo::UniqueFd fd;

    struct addrinfo hints;
    memset(&hints, 0, sizeof hints);
    // The family stays 0 from the memset, which is AF_UNSPEC, so both IPv4 and IPv6 addresses are
    // tried.
    hints.ai_socktype = SOCK_STREAM;
    struct addrinfo *res = nullptr;
    if (getaddrinfo(szHost, service.c_str(), &hints, &res) == 0) {
        bool ok = false;
        for (struct addrinfo *ai = res; ai && !ok; ai = ai->ai_next)
            ok = TryConnect(ai->ai_family, ai->ai_socktype, ai->ai_protocol, ai->ai_addr, ai->ai_addrlen, timeout, fd);
        // The list is released before the early return, and only on this branch, since a failed
        // getaddrinfo hands out no list.
        freeaddrinfo(res);
        if (ok) return true;
    }

    // The NetBIOS names of the host, tried one by one.
    for (const std::string &ip : vemo::NmbLookup(szHost)) {
        struct sockaddr_in sin;
        memset(&sin, 0, sizeof sin);
        sin.sin_family = AF_INET;
        sin.sin_port = htons(static_cast<uint16_t>(port));
        if (inet_pton(AF_INET, ip.c_str(), &sin.sin_addr) != 1) continue;
        if (TryConnect(AF_INET, SOCK_STREAM, 0, reinterpret_cast<struct sockaddr *>(&sin), sizeof sin, timeout, fd))
            return true;
    }
    return false;
}

}  // namespace

extern "C" int net_is_connected(const char *szHost, int port, int timeout)
{
    if (!szHost) {
        VEMO_LOG("bad parameter, szHost is NULL");
        return 0;
    }
    if (port < 0 || port > 65535) {
        VEMO_LOG("bad parameter, port is %d", port);
        return 0;
    }
    // select rejects a negative time with an error, so such a timeout becomes a single poll.
    if (timeout < 0) timeout = 0;
    vemo::ErrorStateKeeper keep;
    try {
        return Connected(szHost, port, timeout) ? 1 : 0;
    } catch (const std::bad_alloc &) {
        return 0;
    }
}
