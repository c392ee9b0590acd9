// net_dns_mode_set: sets the DNS mode and regenerates /etc/resolv.conf.
#include <string.h>

#include "private/vemo_log.h"
#include "vemo_net.h"
#include "vlibc_info.h"

// Accepts exactly "static" or "auto", in lower case, and stores the mode before calling
// net_dns_update. A failed update returns -1 but leaves the new mode stored.
extern "C" int net_dns_mode_set(const char *szMode)
{
    if (!VEMO_ARG_OK(((void *)0) != szMode, 0)) return -1;
    if (strcmp(szMode, "static") != 0 && strcmp(szMode, "auto") != 0) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    if (VLIBCINFOSetKeyValue("dns_mode", szMode) != 0) return -1;
    return net_dns_update() == 0 ? 0 : -1;
}
