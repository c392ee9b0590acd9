// net_get_port_used_in_range: the local TCP or UDP ports in use in a range.
#include <errno.h>
#include <stdio.h>
#include <syslog.h>

#include "private/vemo_fd.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "vemo_net.h"

namespace {

// Appends the local ports of one socket table within low..high that are not
// stored yet, while there is room.
void ScanTable(const char *path, int *ports, int room, int *stored, int low, int high)
{
    vemo::UniqueFile fp(vemo::OpenTextFile(path));
    if (!fp) {
        int err = errno;
        VEMO_LOG("Fail to open [%s], errno=[%d/%m]", path, err);
        return;
    }
    char line[1024];
    while (fgets(line, sizeof line, fp.get())) {
        unsigned port = 0;
        if (sscanf(line, "%*d: %*64[0-9A-Fa-f]:%X", &port) != 1) continue;
        if (static_cast<long>(port) < low || static_cast<long>(port) > high) continue;
        bool known = false;
        for (int i = 0; i < *stored && !known; i++) known = ports[i] == static_cast<int>(port);
        if (known || *stored >= room) continue;
        ports[(*stored)++] = static_cast<int>(port);
    }
}

}  // namespace

extern "C" int net_get_port_used_in_range(int *pPorts, int *pCount, int low, int high, int tcp)
{
    if (!pPorts || !pCount || *pCount < 0) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    int room = *pCount, stored = 0;
    const char *v4 = tcp == 1 ? "/proc/net/tcp" : "/proc/net/udp";
    const char *v6 = tcp == 1 ? "/proc/net/tcp6" : "/proc/net/udp6";
    ScanTable(v4, pPorts, room, &stored, low, high);
    ScanTable(v6, pPorts, room, &stored, low, high);
    *pCount = stored;
    return 0;
}
