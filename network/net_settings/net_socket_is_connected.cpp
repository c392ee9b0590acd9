// net_socket_is_connected: whether a non-blocking connect has completed.
#include <sys/socket.h>

#include "vemo_net.h"

// Tells a finished connect from a failed one by the socket's pending error, once select has marked
// the descriptor readable or writable.
extern "C" int net_socket_is_connected(int fd, fd_set *pRead, fd_set *pWrite)
{
    if (fd < 0 || fd >= FD_SETSIZE) return 0;
    if (!(pRead && FD_ISSET(fd, pRead)) && !(pWrite && FD_ISSET(fd, pWrite))) return 0;
    int err = 0;
    socklen_t len = sizeof err;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return 0;
    return err == 0 ? 1 : 0;
}
