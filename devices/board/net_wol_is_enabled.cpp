// net_wol_is_enabled: whether Wake-on-LAN is on for a network interface.
#include <stdio.h>
#include <string.h>

#include "private/vemo_log.h"
#include "vemo_wol.h"
#include "vlibc_file.h"

// Tells whether Wake-on-LAN is on for one interface, answering 0 for a null name as well.
extern "C" int net_wol_is_enabled(const char *interface)
{
    if (!interface) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return 0;
    }
    // This setting comes first: unless it checks out, the interface's own key is never read.
    if (VLIBCFileCheckKeyValue("/etc.defaults/vemoinfo.conf", "support_wol", "yes", 0) != 1) return 0;
    char key[32];
    // For eth0 the key is eth0_wol_options.
    snprintf(key, sizeof key, "%s%s", interface, "_wol_options");
    char value[32] = "";
    if (VLIBCFileGetKeyValue("/etc/vemoinfo.conf", key, value, sizeof value, 0) <= 0) return 0;
    // An empty value or exactly "d" counts as off; "g" gives 1.
    return value[0] && strcmp(value, "d") != 0 ? 1 : 0;
}
