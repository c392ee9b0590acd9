// VEMOIndexFindexNotify: asks the file-index daemon to start or stop
// indexing a share.
#include <errno.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>

#include "private/vemo_fd.h"
#include "private/vemo_io.h"
#include "private/vemo_log.h"
#include "vemo_index.h"

namespace {

// The request: a little-endian int32 operation and the share name (at most
// 492 characters, NUL-terminated), zero-filled to 500 bytes.
constexpr size_t kRequestSize = 500;
constexpr size_t kNameMax = 492;
// A daemon that does not take or answer a request within this time is
// taken as failed, so that share set and delete go on.
constexpr time_t kTimeoutSeconds = 5;

void PutLe32(unsigned char *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Sends the whole buffer; a daemon that went away fails the send instead of
// raising SIGPIPE in the caller.
bool SendFull(int fd, const unsigned char *p, size_t cb)
{
    while (cb > 0) {
        const ssize_t sent = send(fd, p, cb, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        p += sent;
        cb -= static_cast<size_t>(sent);
    }
    return true;
}

int32_t GetLe32(const unsigned char *p)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return static_cast<int32_t>(v);
}

}  // namespace

extern "C" int VEMOIndexFindexNotify(const char *szName, int op)
{
    if (!IndexSupportFileIndex()) {
        VEMO_SET_ERR(VLIBERR_INDEX_UNAVAILABLE);
        return -1;
    }
    unsigned char request[kRequestSize] = {};
    PutLe32(request, static_cast<uint32_t>(op));
    if (szName) strncpy(reinterpret_cast<char *>(request + 4), szName, kNameMax);

    vemo::UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.valid()) {
        VEMO_LOG("socket() failed (%m)");
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }
    const struct timeval timeout = {kTimeoutSeconds, 0};
    setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);

    struct sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    static_assert(sizeof VEMO_FINDEX_SOCKET <= sizeof addr.sun_path);
    memcpy(addr.sun_path, VEMO_FINDEX_SOCKET, sizeof VEMO_FINDEX_SOCKET - 1);
    const socklen_t cbAddr = offsetof(struct sockaddr_un, sun_path) + sizeof VEMO_FINDEX_SOCKET - 1;
    if (connect(fd.get(), reinterpret_cast<const struct sockaddr *>(&addr), cbAddr) != 0) {
        VEMO_LOG("connect(%s) failed (%m)", VEMO_FINDEX_SOCKET);
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }
    if (!SendFull(fd.get(), request, sizeof request)) {
        VEMO_LOG("Failed to send the request for [%s] (%m)", szName ? szName : "");
        VEMO_SET_ERR(VLIBERR_WRITE);
        return -1;
    }
    unsigned char reply[4];
    if (vemo::ReadFull(fd.get(), reply, sizeof reply) != static_cast<ssize_t>(sizeof reply)) {
        VEMO_LOG("Failed to read the reply for [%s] (%m)", szName ? szName : "");
        VEMO_SET_ERR(VLIBERR_READ);
        return -1;
    }
    return GetLe32(reply) < 0 ? -1 : 0;
}
