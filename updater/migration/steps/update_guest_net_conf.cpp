// UpdateGuestNetConf: creates the guest network of a Wi-Fi model in the
// address block that follows the wireless LAN bridge's network.
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "updater/migration/config_update_steps.h"
#include "vemo_net.h"
#include "vlibc_file.h"
#include "vlibc_info.h"

namespace {

// Takes address and mask of lbr0, computes the next network of the same size and writes it as the
// DHCP and interface configuration of gbr. Nothing is done without Wi-Fi support or when both gbr
// files exist; if either is missing, both are written from the same computed block so that they
// agree. Each outcome shown here returns 0, with problems going to the log.
constexpr char kLbr0[] = "/etc/sysconfig/network-scripts/ifcfg-lbr0";
constexpr char kGbr[] = "/etc/sysconfig/network-scripts/ifcfg-gbr";
constexpr char kGbrConf[] = "/etc/dhcpd/dhcpd-gbr-gbr.conf";
constexpr char kGbrInfo[] = "/etc/dhcpd/dhcpd-gbr-gbr.info";

void Dotted(uint32_t x, char *szOut, size_t cbOut)
{
    snprintf(szOut, cbOut, "%u.%u.%u.%u", x >> 24, (x >> 16) & 255, (x >> 8) & 255, x & 255);
}

uint32_t Number(const unsigned int v[4]) { return (v[0] << 24) + (v[1] << 16) + (v[2] << 8) + v[3]; }

}  // namespace

extern "C" int UpdateGuestNetConf(void)
try {
    if (VLIBCFileCheckKeyValue(VLIBC_INFO_DEFAULTS_CONF, "support_pci_wifi", "yes", 0) != 1) return 0;
    if (VLIBCFileExist(kGbrConf) && VLIBCFileExist(kGbr)) return 0;

    char szIP[20] = {}, szMask[20] = {};
    if (VLIBCFileGetKeyValue(kLbr0, "IPADDR", szIP, sizeof szIP, 0) <= 0) {
        // Emptied so that the validity check below decides; reading goes on so that a missing
        // NETMASK is logged too.
        szIP[0] = '\0';
        VEMO_LOG("Failed to get key %s from file %s.", "IPADDR", kLbr0);
    }
    if (VLIBCFileGetKeyValue(kLbr0, "NETMASK", szMask, sizeof szMask, 0) <= 0) {
        szMask[0] = '\0';
        VEMO_LOG("Failed to get key %s from file %s.", "NETMASK", kLbr0);
    }
    if (!net_is_ip_addr(szIP) || !net_is_ip_mask(szMask)) return 0;

    NET_DHCP_SERVER_CONF conf;
    memset(&conf, 0, sizeof conf);
    snprintf(conf.szIf, sizeof conf.szIf, "%s", "gbr");
    snprintf(conf.szTag, sizeof conf.szTag, "%s", "gbr");
    snprintf(conf.szMask, sizeof conf.szMask, "%s", szMask);
    conf.lease = 86400;
    unsigned int ip[4] = {}, mask[4] = {};
    if (net_sep_ip(szIP, ip) != 4 || net_sep_ip(szMask, mask) != 4) {
        VEMO_LOG("Failed to get dhcp config value of Guest Net");
        return 0;
    }
    const uint32_t I = Number(ip), M = Number(mask);
    const uint32_t N = (I - M) & M;
    // The block needs a bridge address, a range start and a broadcast
    // address, and must follow the lbr0 network without wrapping into
    // the address space's top.
    char szBridge[20], szStart[20], szEnd[20];
    Dotted(N + 1, szBridge, sizeof szBridge);
    if ((~M) < 3 || !net_is_ip_addr(szBridge)) {
        VEMO_LOG("No guest network after %s/%s, skipped", szIP, szMask);
        return 0;
    }
    Dotted(N + 2, szStart, sizeof szStart);
    Dotted(N + ~M - 1, szEnd, sizeof szEnd);
    snprintf(conf.szRouter, sizeof conf.szRouter, "%s", szBridge);
    snprintf(conf.szDns1, sizeof conf.szDns1, "%s", szBridge);
    snprintf(conf.szStart, sizeof conf.szStart, "%s", szStart);
    snprintf(conf.szEnd, sizeof conf.szEnd, "%s", szEnd);

    // Without enable=yes in the info file, which includes a missing file or key, a second call
    // with 0 follows the first.
    if (VLIBCFileCheckKeyValue(kGbrInfo, "enable", "yes", 0) == 1) {
        net_set_dhcp_server_config_files(&conf, 1);
    } else {
        net_set_dhcp_server_config_files(&conf, 1);
        net_set_dhcp_server_config_files(&conf, 0);
    }

    // An existing interface file gets only its address and mask replaced, so its other settings
    // survive.
    if (VLIBCFileExist(kGbr)) {
        if (VLIBCFileSetKeyValue(kGbr, "IPADDR", szBridge, "%s=%s\n") < 0)
            VEMO_LOG("Failed to set key[%s] in [%s].", "IPADDR", kGbr);
        if (VLIBCFileSetKeyValue(kGbr, "NETMASK", szMask, "%s=%s\n") < 0)
            VEMO_LOG("Failed to set key[%s] in [%s].", "NETMASK", kGbr);
    } else {
        NET_IP_CONF ipConf;
        memset(&ipConf, 0, sizeof ipConf);
        ipConf.blStatic = 1;
        // A newly created bridge is static and not marked to start on boot.
        ipConf.blOnBoot = 0;
        snprintf(ipConf.szIP, sizeof ipConf.szIP, "%s", szBridge);
        snprintf(ipConf.szMask, sizeof ipConf.szMask, "%s", szMask);
        NET_BRIDGE_CONF bridge;
        memset(&bridge, 0, sizeof bridge);
        bridge.type = NET_BRIDGE_LOCAL_LAN;
        snprintf(bridge.szDevice, sizeof bridge.szDevice, "%s", "gbr");
        snprintf(bridge.szName, sizeof bridge.szName, "%s", "gwlan");
        if (net_set_bridge_config(&ipConf, &bridge) < 0) VEMO_LOG("Failed to set ifcfg-gbr");
    }
    return 0;
}
VEMO_GUARD_END(0)
