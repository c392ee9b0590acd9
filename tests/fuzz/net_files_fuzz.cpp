// Network and time settings: the first line of the input is an address text
// as a form sends it (checked as an address, a netmask and a family), the
// second a key and the third a line for /etc/ntp.conf, the next byte picks
// the file that the rest becomes: /etc/ntp.conf, whose key line is then
// replaced and deleted, or the interface file of eth0, whose address and
// boot protocol are read (with DHCP, from the client's lease).
#include "fuzz_kit.h"
#include "vemo_net.h"
#include "vemo_time.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vemo::fuzz::Input in(data, size);
    std::string address = in.Line();
    const std::string key = in.Line();
    const std::string line = in.Line();
    const uint8_t which = in.Byte();

    unsigned int values[4] = {};
    if (net_sep_ip(address.c_str(), values) == 0) net_cal_mask(values);
    net_is_ip_addr(address.c_str());
    net_ip_family_get(address.c_str());
    net_is_ip_mask(address.data());

    if (which & 1) {
        vemo::fuzz::WriteInput(VEMO_NTP_CONF, in.Rest());
        time_update_conf(key.c_str(), line.c_str());
        time_update_conf(key.c_str(), nullptr);
    } else {
        // The same bytes serve as the DHCP client's lease when they ask for DHCP.
        const std::string rest(in.Rest());
        vemo::fuzz::WriteInput("/etc/sysconfig/network-scripts/ifcfg-eth0", rest);
        vemo::fuzz::WriteInput("/etc/dhcpc/dhcpcd-eth0.info", rest);
        char ip[64];
        net_lnx_get_ip("eth0", ip, sizeof ip);
        BlVEMOLnxIsDHCP("eth0");
    }
    return 0;
}
