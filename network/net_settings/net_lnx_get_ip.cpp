// net_lnx_get_ip: the IPv4 address of a logical interface from its files.
#include <stdio.h>
#include <string.h>

#include "private/vemo_log.h"
#include "vemo_net.h"
#include "network/vemo_netname.h"
#include "vlibc_file.h"

// Reads the IPADDR key from the dhcpcd info file when the interface runs on DHCP, and from its
// ifcfg file otherwise. Returns 1 with the address, 0 with an empty text when the name is not a
// listed logical interface, and -1 on failure.
extern "C" int net_lnx_get_ip(const char *szInterface, char *szOut, int size)
{
    // The name becomes part of a path, so one with a slash must not get past this check.
    if (!szInterface || !*szInterface || !szOut || size <= 0 || !vemo::IsNetName(szInterface, vemo::kIfNameMax)) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    if (net_is_dev_type_match(szInterface, NET_IF_LOGICAL) != 1) {
        szOut[0] = '\0';
        return 0;
    }
    char szFile[64];
    if (BlVEMOLnxIsDHCP(szInterface)) snprintf(szFile, sizeof szFile, "/etc/dhcpc/dhcpcd-%s.info", szInterface);
    else snprintf(szFile, sizeof szFile, NET_IFCFG_DIR "ifcfg-%s", szInterface);
    if (VLIBCFileGetKeyValue(szFile, "IPADDR", szOut, static_cast<size_t>(size), 0) > 0) return 1;
    szOut[0] = '\0';
    VEMO_LOG("Failed to VLIBCFileGetKeyValue(IPADDR) vemoerr=[0x%04X]", VLIBCErrorStateCode());
    return -1;
}
