// net_is_ip_addr: whether a dotted text is a usable IPv4 host address.
#include "private/vemo_log.h"
#include "vemo_net.h"

extern "C" int net_is_ip_addr(const char *szText)
{
    unsigned int v[4];
    if (net_sep_ip(szText, v) != 4) {
        VEMO_SET_ERR(VLIBERR_BAD_IP);
        return 0;
    }
    if (v[0] < 1 || v[0] > 223 || v[0] == 127 || v[1] > 255 || v[2] > 255 || v[3] > 255) {
        VEMO_SET_ERR(VLIBERR_BAD_IP);
        return 0;
    }
    return 1;
}
