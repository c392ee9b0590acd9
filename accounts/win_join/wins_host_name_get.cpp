// wins_host_name_get: the box's NetBIOS name ("netbios name" of smb.conf,
// else the short host name).
#include <string.h>

#include "private/vemo_log.h"
#include "vemo_domain.h"
#include "vemo_net.h"
#include "vlibc_file.h"

extern "C" int wins_host_name_get(char *szOut)
{
    if (!VEMO_ARG_OK(NULL != szOut, 0)) return -1;
    char name[64] = "";
    if (VLIBCFileGetKeyValue(vemo::domain::kSmbConf, "netbios name", name, sizeof name, 0) > 1) {
        memcpy(szOut, name, sizeof name);
        return 0;
    }
    char host[256] = "";
    if (net_lnx_get_hostname(host) == 1) {
        vemo::domain::CopyOut(szOut, 64, host);
        return 0;
    }
    VEMO_LOG("can't get HostName");
    return -1;
}
