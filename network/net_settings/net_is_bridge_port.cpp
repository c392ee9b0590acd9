// net_is_bridge_port: whether an interface is a member of a bridge.
#include <string.h>

#include <string>

#include "vemo_by_name_allowed.h"
#include "vemo_net.h"

extern "C" int net_is_bridge_port(const char *szName)
{
    // Interface names hold no '/', and "." or ".." name no interface.
    if (!szName || !*szName || strchr(szName, '/') || strcmp(szName, ".") == 0 || strcmp(szName, "..") == 0) return 0;
    std::string path = std::string("/sys/class/net/") + szName + "/brport";
    return vemo::network::SysfsReadable(path.c_str()) ? 1 : 0;
}
