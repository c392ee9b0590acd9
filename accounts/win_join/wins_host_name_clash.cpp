// wins_host_name_clash: whether the box's NetBIOS name is the domain's.
#include <strings.h>

#include "private/vemo_log.h"
#include "vemo_win_join.h"

// Compares szName, ignoring case, with the name from wins_host_name_get. A null szName or an
// unreadable host name counts as no clash.
extern "C" int wins_host_name_clash(const char *szName)
{
    if (!szName) return 0;
    // wins_host_name_get takes no size and expects 64 bytes.
    char host[64] = "";
    if (wins_host_name_get(host) < 0) {
        VEMO_LOG("can't get HostName");
        return 0;
    }
    if (strcasecmp(host, szName) != 0) return 0;
    VEMO_LOG("DS HostName [%s] is the same as DC netbios name [%s]", host, szName);
    return 1;
}
