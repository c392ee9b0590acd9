// MigrateCheckPciWifi: drops the wireless configuration of a model without a
// PCI Wi-Fi card.
#include <stdio.h>
#include <unistd.h>

#include <initializer_list>
#include <string>

#include "private/vemo_guarded.h"
#include "updater/migration/config_update_steps.h"
#include "vlibc_file.h"
#include "vlibc_info.h"

namespace {

// Deletes the interface, DHCP and hostapd files of the wireless devices and bridges, and takes the
// BRIDGE key out of the eth0 file. Results of the removals are not checked, so a file that is
// already gone does not stop the rest.
std::string Printf(const char *szFormat, const char *a, const char *b = nullptr)
{
    char buf[256];
    snprintf(buf, sizeof buf, szFormat, a, b);
    return buf;
}

}  // namespace

extern "C" int MigrateCheckPciWifi(void)
try {
    if (VLIBCFileCheckKeyValue(VLIBC_INFO_DEFAULTS_CONF, "support_pci_wifi", "yes", 0) == 1) return 0;
    const char *szIfcfg = "/etc/sysconfig/network-scripts/ifcfg-%s";
    for (const char *szDev : {"wlan0", "lbr0", "br0"}) unlink(Printf(szIfcfg, szDev).c_str());
    // The eth0 file itself stays; only its tie to a bridge goes, as the bridge files were deleted
    // just above.
    VLIBCFileRemoveKey(Printf(szIfcfg, "eth0").c_str(), "BRIDGE");
    unlink("/usr/vemo/etc/pci-wireless.info");
    unlink(Printf("/etc/dhcpd/dhcpd-%s-%s.info", "lbr0", "lbr0").c_str());
    unlink(Printf("/etc/dhcpd/dhcpd-%s-%s.conf", "lbr0", "lbr0").c_str());
    unlink(Printf("/etc/hostapd/hostapd-%s.info", "wlan0").c_str());
    unlink(Printf("/etc/hostapd/hostapd-%s.conf", "wlan0").c_str());
    return 0;
}
VEMO_GUARD_END(0)
