// net_is_ip_mask: whether a dotted text is a netmask; puts it in normal form.
#include <stdio.h>
#include <string.h>

#include "private/vemo_log.h"
#include "vemo_net.h"

extern "C" int net_is_ip_mask(char *szText)
{
    unsigned int v[4];
    if (net_sep_ip(szText, v) != 4 || net_cal_mask(v) <= 0) {
        VEMO_SET_ERR(VLIBERR_BAD_IP);
        return 0;
    }
    // The decimal form is never longer than the literal it replaces.
    snprintf(szText, strlen(szText) + 1, "%u.%u.%u.%u", v[0], v[1], v[2], v[3]);
    return 1;
}
