// The network configuration files: IPv4 text checks, the DNS list and
// mode with /etc/resolv.conf from each source, interface files, and the
// DHCP-server files checked with dnsmasq itself.
#include <arpa/inet.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "private/vemo_run.h"
#include "testkit.h"
#include "vemo_net.h"
#include "vlibc_error.h"
#include "vlibc_file.h"
#include "vlibc_lock.h"
#include "vlibc_szlist.h"

using namespace vemo::test;

namespace {

std::string Key(const std::string &file, const char *key)
{
    char buf[256] = "";
    if (VLIBCFileGetKeyValue(file.c_str(), key, buf, sizeof buf, 0) <= 0) return "<none>";
    return buf;
}

struct DnsBox {
    FakeTool relayd;
    DnsBox(const char *mode)
    {
        WriteFile("/etc/vemoinfo.conf", std::string("dns_mode=\"") + mode + "\"\npppoe_enable=\"no\"\n");
        WriteFile("/etc/resolv.conf", "nameserver\t10.9.9.9\n");
        relayd = InstallFakeTool("/usr/vemo/etc/rc.d/S13vemorelayd.sh");
    }
};

// A missing file gives 0, which matches no expected mode. The mask keeps the setuid, setgid and
// sticky bits, so a match with 0644 also proves that those are clear.
mode_t Mode(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 ? (st.st_mode & 07777) : 0;
}

}  // namespace

TEST(NetIPv4, TextChecks)
{
    // Four decimal numbers and nothing else, as inet_pton reads them: a
    // sign, a blank, a line end or another base is what a daemon's parser
    // refuses after the check has passed it.
    struct Sep {
        const char *text;
        int count, code;
        unsigned first;
    } seps[] = {
        {"192.168.1.1", 4, 0, 192},
        {"0.0.0.0", 4, 0, 0},
        {"255.255.255.255", 4, 0, 255},
        {"1.2.3.", 3, 0, 1},
        {"1..2.3", 0, 0x1000, 0},
        {"1.2..3", 1, 0x1000, 1},
        {"1.2.3.4x", 3, 0x1000, 1},
        {"1.2.3", 2, 0x1000, 1},
        {"", 0, 0x1000, 0},
        {"192.168.1.\n1", 3, 0x1000, 192},
        {"192.168.1.1\n", 3, 0x1000, 192},
        {"192.168.\t1.1", 2, 0x1000, 192},
        {" 192.168.1.1", 0, 0x1000, 0},
        {"192.168.1. 1", 3, 0x1000, 192},
        {"+192.168.1.1", 0, 0x1000, 0},
        {"192.168.1.-0", 3, 0x1000, 192},
        {"192.168.+1.1", 2, 0x1000, 192},
        {"0xC0.0xA8.1.1", 0, 0x1000, 0},
        {"192.168.1.0x1", 3, 0x1000, 192},
        {"010.1.2.3", 0, 0x1000, 0},
        {"1.2.3.256", 3, 0x1000, 1},
        {"4294967297.1.1.1", 0, 0x1000, 0},
    };
    for (const Sep &s : seps) {
        unsigned v[4] = {0, 0, 0, 0};
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(net_sep_ip(s.text, v), s.count) << s.text;
        EXPECT_EQ(VLIBCErrorStateCode(), s.code) << s.text;
        // With a count of 0 no number was accepted, so there is no first value to compare.
        if (s.count > 0) {
            EXPECT_EQ(v[0], s.first) << s.text;
        }
        unsigned char bin[4];
        // inet_pton serves as the reference: both must accept exactly the same texts.
        EXPECT_EQ(net_sep_ip(s.text, v) == 4, inet_pton(AF_INET, s.text, bin) == 1) << s.text;
    }
    struct Addr {
        const char *text;
        int ok;
    } addrs[] = {{"127.0.0.1", 0}, {"0.1.2.3", 0},  {"224.0.0.1", 0}, {"223.255.255.255", 1},
                 {"1.2.3.256", 0}, {"10.0.0.1", 1}, {"1.2.3", 0},     {"1.2.3.4 ", 0}};
    for (const Addr &a : addrs) {
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(net_is_ip_addr(a.text), a.ok) << a.text;
        EXPECT_EQ(VLIBCErrorStateCode(), a.ok ? 0 : 0x1000) << a.text;
    }
    struct Mask {
        unsigned v[4];
        int prefix, code;
    } masks[] = {{{255, 255, 0, 0}, 16, 0},     {{255, 0, 255, 0}, 0, 0x1000}, {{0, 0, 0, 0}, 0, 0},
                 {{255, 255, 255, 255}, 32, 0}, {{256, 0, 0, 0}, 0, 0x1000},   {{255, 255, 255, 128}, 25, 0}};
    for (const Mask &m : masks) {
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(net_cal_mask(m.v), m.prefix) << m.v[0] << "." << m.v[1] << "." << m.v[2] << "." << m.v[3];
        EXPECT_EQ(VLIBCErrorStateCode(), m.code);
    }
    char mask[20] = "255.255.255.0";
    EXPECT_EQ(net_is_ip_mask(mask), 1);
    // The text is handed over in a writable array, so it is compared afterwards to show that the
    // check leaves it whole.
    EXPECT_STREQ(mask, "255.255.255.0");
    char holes[20] = "255.0.255.0", zero[20] = "0.0.0.0", hex[20] = "255.255.255.0x0", blank[20] = "255.255.255.\n0";
    EXPECT_EQ(net_is_ip_mask(holes), 0);
    // Stricter than net_cal_mask, which takes all zeros as prefix 0 without an error.
    EXPECT_EQ(net_is_ip_mask(zero), 0);
    EXPECT_EQ(net_is_ip_mask(hex), 0);
    EXPECT_EQ(net_is_ip_mask(blank), 0);
    // On Linux 2 is AF_INET and 10 is AF_INET6; 0 stands for text that is neither, and for null.
    EXPECT_EQ(net_ip_family_get("1.2.3.4"), 2);
    EXPECT_EQ(net_ip_family_get("fe80::1"), 10);
    EXPECT_EQ(net_ip_family_get("box"), 0);
    EXPECT_EQ(net_ip_family_get(nullptr), 0);
}

TEST(NetDns, StaticListTwiceThenUnchanged)
{
    DnsBox box("auto");
    ASSERT_EQ(net_dns_set("192.168.1.1"), 0);
    EXPECT_EQ(ReadFile("/etc/resolv.conf").value(), "nameserver\t192.168.1.1\n");
    EXPECT_EQ(Mode("/etc/resolv.conf"), 0644u);
    // The static list is only a staging file: once its content has reached resolv.conf it is
    // removed.
    EXPECT_FALSE(Exists(NET_RESOLV_STATIC));
    EXPECT_EQ(Key("/etc/vemoinfo.conf", "dns_mode"), "static");
    EXPECT_EQ(box.relayd.CommandLines(), std::vector<std::string>{"hup"});
    // The record is emptied so that any line found after the second call belongs to that call.
    box.relayd.Clear();
    // The same server again: resolv.conf is found equal, nothing is reloaded.
    ASSERT_EQ(net_dns_set("192.168.1.1"), 0);
    EXPECT_TRUE(box.relayd.CommandLines().empty());
    EXPECT_FALSE(Exists(NET_RESOLV_STATIC));

    // The list stays the caller's and is freed after the call. The order of the pushes is the
    // order of the nameserver lines, and both address families may be mixed.
    SzList *list = VLIBCSzListAlloc(512);
    VLIBCSzListPush(&list, "10.0.0.1");
    VLIBCSzListPush(&list, "fd00::53");
    ASSERT_EQ(net_dns_list_set(list), 0);
    VLIBCSzListFree(list);
    EXPECT_EQ(ReadFile("/etc/resolv.conf").value(), "nameserver\t10.0.0.1\nnameserver\tfd00::53\n");
}

TEST(NetDns, FailedUpdateKeepsResolvConfAndTheList)
{
    DnsBox box("static");
    WriteFile(NET_RESOLV_STATIC, "nameserver\t10.1.1.1\n");
    // The lock is held by another process so that the update meets a real conflict. Ready has to
    // be awaited, or the update could run before the lock is taken.
    BackgroundChild holder([] { return VLIBCFileLock(FILE_LOCK_HOST | FILE_LOCK_EXCLUSIVE, 0); });
    ASSERT_TRUE(holder.Ready());
    SyslogCapture log;
    EXPECT_EQ(net_dns_update(), -1);
    EXPECT_TRUE(log.Contains("VLIBCFileLock failed."));
    EXPECT_EQ(ReadFile("/etc/resolv.conf").value(), "nameserver\t10.9.9.9\n");
    // The staged list must survive the failure, because it is the only place that holds the new
    // server. The retry after the lock is released then uses it up.
    EXPECT_EQ(ReadFile(NET_RESOLV_STATIC).value_or("<gone>"), "nameserver\t10.1.1.1\n");
    holder.Stop();
    EXPECT_EQ(net_dns_update(), 0);
    EXPECT_EQ(ReadFile("/etc/resolv.conf").value(), "nameserver\t10.1.1.1\n");
    EXPECT_FALSE(Exists(NET_RESOLV_STATIC));
}

// Both source files exist from the start, so the choice must come from the settings and the
// running process, not from which file is present.
TEST(NetDns, AutomaticSources)
{
    DnsBox box("auto");
    WriteFile(NET_RESOLV_PPPOE, "nameserver\t10.2.2.2\n");
    WriteFile(NET_RESOLV_DHCPC, "nameserver\t10.3.3.3\n");
    {
        // PPPoE is up: its file wins.
        WriteFile("/etc/vemoinfo.conf", "dns_mode=\"auto\"\npppoe_enable=\"yes\"\n");
        // The fake process counts as running only within these braces, so the next step starts
        // with PPPoE down.
        FakeProcess connect("/usr/sbin/adsl-connect");
        EXPECT_EQ(net_dns_update(), 0);
        EXPECT_EQ(ReadFile("/etc/resolv.conf").value(), "nameserver\t10.2.2.2\n");
    }
    WriteFile("/etc/vemoinfo.conf", "dns_mode=\"auto\"\npppoe_enable=\"no\"\n");
    {
        FakeProcess dhcpcd("/sbin/dhcpcd");
        EXPECT_EQ(net_dns_update(), 0);
        EXPECT_EQ(ReadFile("/etc/resolv.conf").value(), "nameserver\t10.3.3.3\n");
    }
    // The client is gone: its stale file is deleted and resolv.conf stays.
    WriteFile(NET_RESOLV_DHCPC, "nameserver\t10.4.4.4\n");
    EXPECT_EQ(net_dns_update(), 0);
    EXPECT_FALSE(Exists(NET_RESOLV_DHCPC));
    EXPECT_EQ(ReadFile("/etc/resolv.conf").value(), "nameserver\t10.3.3.3\n");
}

TEST(NetDns, RefusedInput)
{
    DnsBox box("auto");
    SyslogCapture log;
    // The third text starts with a good address, but its line break would add a second nameserver
    // line to the file.
    const char *bad[] = {"", "dns.example", "1.2.3.4\nnameserver 6.6.6.6", nullptr};
    for (const char *s : bad) {
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(net_dns_set(s), -1);
        EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    }
    SzList *list = VLIBCSzListAlloc(512);
    VLIBCSzListPush(&list, "10.0.0.1");
    VLIBCSzListPush(&list, "10.0.0.2\nsearch evil");
    EXPECT_EQ(net_dns_list_set(list), -1);
    VLIBCSzListFree(list);
    EXPECT_EQ(net_dns_list_set(nullptr), -1);
    // Mode names are compared with their letter case, so "Static" is not "static".
    EXPECT_EQ(net_dns_mode_set("Static"), -1);
    EXPECT_EQ(net_dns_mode_set(nullptr), -1);
    EXPECT_TRUE(log.Contains("Invaild Argument (((void *)0) != szMode)=[0]"));
    // Neither a staged list nor a changed mode may remain after the refusals.
    EXPECT_FALSE(Exists(NET_RESOLV_STATIC));
    EXPECT_EQ(Key("/etc/vemoinfo.conf", "dns_mode"), "auto");
}

TEST(NetIfcfg, BridgeTypes)
{
    const std::string file = NET_IFCFG_DIR "ifcfg-eth1";
    // The file starts with every bridge key set, so a key that a type should drop shows up if it
    // is left behind. For type 2, PRIMARY changes from eth0 to br0, BRIDGE and LOCAL_LAN
    // disappear, and the unrelated MTU stays at 1500.
    const std::string start = "DEVICE=eth1\nTYPE=bridge\nPRIMARY=eth0\nBRIDGE=br9\nLOCAL_LAN=yes\nMTU=1500\n";
    struct Case {
        int type;
        const char *TYPE, *PRIMARY, *BRIDGE, *LOCAL_LAN;
    } cases[] = {
        {1, "<none>", "<none>", "<none>", "<none>"},
        {2, "bridge", "br0", "<none>", "<none>"},
        {3, "bridge", "br0", "<none>", "yes"},
        {4, "<none>", "<none>", "br0", "<none>"},
    };
    for (const Case &c : cases) {
        // Each type starts from the same file, so that no edit of the row before carries over.
        WriteFile(file, start);
        NET_BRIDGE_CONF br;
        memset(&br, 0, sizeof br);
        br.type = c.type;
        strcpy(br.szDevice, "eth1");
        strcpy(br.szName, "br0");
        // A null address part is allowed and changes only the bridge side.
        ASSERT_EQ(net_set_bridge_config(nullptr, &br), 0) << c.type;
        EXPECT_EQ(Key(file, "DEVICE"), "eth1");
        EXPECT_EQ(Key(file, "TYPE"), c.TYPE) << c.type;
        EXPECT_EQ(Key(file, "PRIMARY"), c.PRIMARY) << c.type;
        EXPECT_EQ(Key(file, "BRIDGE"), c.BRIDGE) << c.type;
        EXPECT_EQ(Key(file, "LOCAL_LAN"), c.LOCAL_LAN) << c.type;
        EXPECT_EQ(Key(file, "MTU"), "1500");
        // The .saved copy holds the content from before the change.
        EXPECT_EQ(ReadFile(file + ".saved").value_or(""), start);
    }
    NET_BRIDGE_CONF br;
    memset(&br, 0, sizeof br);
    br.type = 1;
    strcpy(br.szDevice, "eth2");
    NET_IP_CONF ip = {1, 1, "192.168.1.5", "255.255.255.0"};
    ASSERT_EQ(net_set_bridge_config(&ip, &br), 0);
    const std::string eth2 = NET_IFCFG_DIR "ifcfg-eth2";
    EXPECT_EQ(Key(eth2, "IPADDR"), "192.168.1.5");
    EXPECT_EQ(Key(eth2, "NETMASK"), "255.255.255.0");
    EXPECT_EQ(Key(eth2, "BOOTPROTO"), "static");
    EXPECT_EQ(Key(eth2, "ONBOOT"), "yes");
    // With both leading fields 0 the address keys must vanish, not just be ignored, since the call
    // before wrote them to this same file.
    NET_IP_CONF dhcp = {0, 0, "", ""};
    ASSERT_EQ(net_set_bridge_config(&dhcp, &br), 0);
    EXPECT_EQ(Key(eth2, "BOOTPROTO"), "dhcp");
    EXPECT_EQ(Key(eth2, "IPADDR"), "<none>");
    EXPECT_EQ(Key(eth2, "NETMASK"), "<none>");
    EXPECT_EQ(Key(eth2, "ONBOOT"), "no");
}

TEST(NetIfcfg, RefusedNamesTypesAndAddresses)
{
    const std::string file = NET_IFCFG_DIR "ifcfg-eth1";
    WriteFile(file, "DEVICE=eth1\n");
    // Each row has one thing wrong. The device becomes part of a file name, so "../eth1" and ".."
    // could lead out of the folder. A line break in a name or mask would add a line of its own,
    // and a shell that sources the file would run what follows a semicolon or stands in $( ).
    struct Case {
        int type;
        const char *device, *name;
        NET_IP_CONF ip;
    } cases[] = {
        {5, "eth1", "br0", {0, 1, "", ""}},
        {1, "../eth1", "", {0, 1, "", ""}},
        {1, "..", "", {0, 1, "", ""}},
        {4, "eth1", "br0\nX=1", {0, 1, "", ""}},
        {1, "eth1", "", {1, 1, "10.0.0.1;reboot", "255.255.255.0"}},
        {1, "eth1", "", {1, 1, "10.0.0.1", "255.0.255.0"}},
        {1, "eth1", "", {1, 1, "10.0.0.1", "255.255.0\nX=$(id)"}},
        {1, "eth1", "", {1, 1, "192.168.1.\n5", "255.255.255.0"}},
        {1, "eth1", "", {1, 1, "192.168.1.\t5", "255.255.255.0"}},
        {1, "eth1", "", {1, 1, "+192.168.1.5", "255.255.255.0"}},
        {1, "eth1", "", {1, 1, "0xC0.0xA8.1.5", "255.255.255.0"}},
        {1, "eth1", "", {1, 1, "192.168.1.5", "255.255.255.-0"}},
    };
    for (const Case &c : cases) {
        NET_BRIDGE_CONF br;
        memset(&br, 0, sizeof br);
        br.type = c.type;
        snprintf(br.szDevice, sizeof br.szDevice, "%s", c.device);
        snprintf(br.szName, sizeof br.szName, "%s", c.name);
        // Starting from 0 shows that this row, and not an earlier one, set the code.
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(net_set_bridge_config(&c.ip, &br), -1) << c.device << " " << c.ip.szIP;
        EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    }
    EXPECT_EQ(net_set_bridge_config(nullptr, nullptr), -1);
    EXPECT_EQ(ReadFile(file).value(), "DEVICE=eth1\n");
    EXPECT_FALSE(Exists(NET_IFCFG_DIR "ifcfg-.."));
}

TEST(NetIfcfg, BootprotoRepairAndDhcpAnswer)
{
    const std::string file = NET_IFCFG_DIR "ifcfg-eth0";
    WriteFile(file, "DEVICE=eth0\n");
    EXPECT_EQ(BlVEMOLnxIsDHCP("eth0"), 0);
    // Asking has a side effect: a file without BOOTPROTO gets static written into it.
    EXPECT_EQ(Key(file, "BOOTPROTO"), "static");
    WriteFile(file, "DEVICE=eth0\nBOOTPROTO=dhcp\n");
    EXPECT_EQ(BlVEMOLnxIsDHCP("eth0"), 1);
    WriteFile(file, "DEVICE=eth0\nBOOTPROTO=DHCP\n");
    // Only lower-case dhcp counts.
    EXPECT_EQ(BlVEMOLnxIsDHCP("eth0"), 0);
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(BlVEMOLnxIsDHCP("../../../etc/passwd"), 0);
    // The answer 0 also means "not DHCP", so the error code is what marks a refused name.
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    EXPECT_EQ(BlVEMOLnxIsDHCP(""), 0);
    EXPECT_FALSE(Exists(NET_IFCFG_DIR "ifcfg-eth9"));
    EXPECT_EQ(BlVEMOLnxIsDHCP("eth9"), 0);
}

TEST(NetIfcfg, AddressOfALogicalInterface)
{
    // The order matters: a sysfs mount shows the network namespace it was made from, so the test
    // enters its own namespace first. The interfaces made next then exist only there.
    EnterLoopbackNetns();
    MountRealSysfs();
    // Both ends are set up because a veth has a carrier only when its peer is up too.
    ASSERT_EQ(system("ip link add veth0 type veth peer name veth1 && ip link set veth0 up && ip link set veth1 up"), 0);
    WriteFile(NET_IFCFG_DIR "ifcfg-veth0", "DEVICE=veth0\nBOOTPROTO=static\nIPADDR=10.0.0.5\n");
    char out[20] = "junk";
    EXPECT_EQ(net_lnx_get_ip("veth0", out, sizeof out), 1);
    EXPECT_STREQ(out, "10.0.0.5");
    WriteFile(NET_IFCFG_DIR "ifcfg-veth0", "DEVICE=veth0\nBOOTPROTO=dhcp\nIPADDR=10.0.0.5\n");
    WriteFile("/etc/dhcpc/dhcpcd-veth0.info", "IPADDR=10.0.0.9\n");
    EXPECT_EQ(net_lnx_get_ip("veth0", out, sizeof out), 1);
    EXPECT_STREQ(out, "10.0.0.9");
    unlink("/etc/dhcpc/dhcpcd-veth0.info");
    SyslogCapture log;
    EXPECT_EQ(net_lnx_get_ip("veth0", out, sizeof out), -1);
    // A failure empties the buffer, so a caller cannot mistake the address of the call before for
    // a current one.
    EXPECT_STREQ(out, "");
    EXPECT_TRUE(log.Contains("Failed to VLIBCFileGetKeyValue(IPADDR)"));
    strcpy(out, "junk");
    // Three answers are kept apart: 1 for an address found, 0 for an interface that does not
    // exist, and -1 for a failure or a bad argument.
    EXPECT_EQ(net_lnx_get_ip("veth7", out, sizeof out), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(net_lnx_get_ip("../veth0", out, sizeof out), -1);
    // A size of 0 leaves no room even for the terminator.
    EXPECT_EQ(net_lnx_get_ip("veth0", out, 0), -1);
}

namespace {

// A complete, valid configuration. Zeroing it first leaves the domain and the second DNS server
// empty, which is allowed; an empty first DNS server is not.
NET_DHCP_SERVER_CONF DhcpConf()
{
    NET_DHCP_SERVER_CONF c;
    memset(&c, 0, sizeof c);
    c.lease = 86400;
    strcpy(c.szStart, "192.168.10.100");
    strcpy(c.szEnd, "192.168.10.200");
    strcpy(c.szIf, "eth0");
    strcpy(c.szDns1, "192.168.10.1");
    strcpy(c.szMask, "255.255.255.0");
    strcpy(c.szRouter, "192.168.10.1");
    strcpy(c.szTag, "lan0");
    return c;
}

// With --test dnsmasq only checks the syntax of the file and exits, 0 meaning that it is fine. Its
// messages go to stderr, so that is merged in to explain a failure.
int DnsmasqTest(const std::string &file, std::string *out)
{
    vemo::RunOptions opt;
    opt.output = out;
    opt.merge_stderr = true;
    return vemo::RunCommand({"/usr/sbin/dnsmasq", "--test", "-C", file}, opt);
}

}  // namespace

TEST(NetDhcpServer, FilesAndDnsmasqAcceptsThem)
{
    NET_DHCP_SERVER_CONF c = DhcpConf();
    // Success is 1 and failure 0 here, unlike the functions above, which return 0 and -1.
    ASSERT_EQ(net_set_dhcp_server_config_files(&c, 1), 1);
    const std::string conf = "/etc/dhcpd/dhcpd-eth0-lan0.conf";
    EXPECT_EQ(ReadFile("/etc/dhcpd/dhcpd-eth0-lan0.info").value(), "enable=\"yes\"\n");
    EXPECT_EQ(ReadFile(conf).value(),
              "interface=eth0\n"
              "dhcp-range=set:lan0,192.168.10.100,192.168.10.200,255.255.255.0,86400\n"
              "dhcp-option=tag:lan0,option:router,192.168.10.1\n"
              "dhcp-option=tag:lan0,option:dns-server,192.168.10.1\n");
    EXPECT_EQ(Mode(conf.c_str()), 0644u);
    std::string out;
    EXPECT_EQ(DnsmasqTest(conf, &out), 0) << out;

    // The domain gets a line of its own between the router and the DNS servers, and the second
    // server is appended to the existing option instead of starting a new one.
    strcpy(c.szDomain, "corp.example");
    strcpy(c.szDns2, "8.8.8.8");
    strcpy(c.szMask, "255.255.255.0");
    ASSERT_EQ(net_set_dhcp_server_config_files(&c, 1), 1);
    EXPECT_EQ(ReadFile(conf).value(),
              "interface=eth0\n"
              "dhcp-range=set:lan0,192.168.10.100,192.168.10.200,255.255.255.0,86400\n"
              "dhcp-option=tag:lan0,option:router,192.168.10.1\n"
              "dhcp-option=tag:lan0,option:domain-search,corp.example\n"
              "dhcp-option=tag:lan0,option:dns-server,192.168.10.1,8.8.8.8\n");
    EXPECT_EQ(DnsmasqTest(conf, &out), 0) << out;

    // Disabled: only the switch file is written.
    const std::string before = ReadFile(conf).value();
    // Only the interface and the tag are filled in. They form the file name and are needed even
    // for switching off, while the zero lease and the empty addresses pass here and would be
    // refused when enabling.
    NET_DHCP_SERVER_CONF off;
    memset(&off, 0, sizeof off);
    strcpy(off.szIf, "eth0");
    strcpy(off.szTag, "lan0");
    ASSERT_EQ(net_set_dhcp_server_config_files(&off, 0), 1);
    EXPECT_EQ(ReadFile("/etc/dhcpd/dhcpd-eth0-lan0.info").value(), "enable=\"no\"\n");
    EXPECT_EQ(ReadFile(conf).value(), before);
    strcpy(off.szIf, "eth1");
    ASSERT_EQ(net_set_dhcp_server_config_files(&off, 0), 1);
    // Switching off an interface that was never configured must not create a configuration for it.
    EXPECT_FALSE(Exists("/etc/dhcpd/dhcpd-eth1-lan0.conf"));
}

TEST(NetDhcpServer, RefusedFieldsChangeNoFile)
{
    // A good configuration is written first, so that there is content and a file list to compare
    // with after the refusals.
    NET_DHCP_SERVER_CONF good = DhcpConf();
    ASSERT_EQ(net_set_dhcp_server_config_files(&good, 1), 1);
    const std::string conf = ReadFile("/etc/dhcpd/dhcpd-eth0-lan0.conf").value();
    const std::vector<std::string> files = ListDir("/etc/dhcpd");
    // The two memset rows fill the array to its last byte without a terminator, so the check has
    // to stop at the array size. A line break in the domain, start address or tag would otherwise
    // start a new dnsmasq option.
    struct Case {
        const char *what;
        void (*edit)(NET_DHCP_SERVER_CONF &);
    } cases[] = {
        {"domain line break", [](NET_DHCP_SERVER_CONF &c) { strcpy(c.szDomain, "x\ndhcp-script=/tmp/evil"); }},
        {"domain blank", [](NET_DHCP_SERVER_CONF &c) { strcpy(c.szDomain, "a b"); }},
        {"domain comma", [](NET_DHCP_SERVER_CONF &c) { strcpy(c.szDomain, "a,b"); }},
        {"start", [](NET_DHCP_SERVER_CONF &c) { strcpy(c.szStart, "1.2.3.4\nx=1"); }},
        {"end", [](NET_DHCP_SERVER_CONF &c) { strcpy(c.szEnd, "300.1.1.1"); }},
        {"router", [](NET_DHCP_SERVER_CONF &c) { strcpy(c.szRouter, "router"); }},
        {"router line end", [](NET_DHCP_SERVER_CONF &c) { strcpy(c.szRouter, "192.168.10.\n1"); }},
        {"router tab", [](NET_DHCP_SERVER_CONF &c) { strcpy(c.szRouter, "192.168.10.\t1"); }},
        {"router sign", [](NET_DHCP_SERVER_CONF &c) { strcpy(c.szRouter, "+192.168.10.1"); }},
        {"router minus zero", [](NET_DHCP_SERVER_CONF &c) { strcpy(c.szRouter, "192.168.10.-0"); }},
        {"router hex", [](NET_DHCP_SERVER_CONF &c) { strcpy(c.szRouter, "0xC0.0xA8.10.1"); }},
        {"start octal", [](NET_DHCP_SERVER_CONF &c) { strcpy(c.szStart, "192.168.10.0100"); }},
        {"dns1 blank", [](NET_DHCP_SERVER_CONF &c) { strcpy(c.szDns1, " 192.168.10.1"); }},
        {"mask hex", [](NET_DHCP_SERVER_CONF &c) { strcpy(c.szMask, "255.255.255.0x0"); }},
        {"dns1", [](NET_DHCP_SERVER_CONF &c) { strcpy(c.szDns1, ""); }},
        {"dns2", [](NET_DHCP_SERVER_CONF &c) { strcpy(c.szDns2, "1.1.1.1,2.2.2.2"); }},
        {"mask", [](NET_DHCP_SERVER_CONF &c) { strcpy(c.szMask, "255.0.255.0"); }},
        {"lease", [](NET_DHCP_SERVER_CONF &c) { c.lease = 0; }},
        {"interface path", [](NET_DHCP_SERVER_CONF &c) { strcpy(c.szIf, "../x"); }},
        {"interface dots", [](NET_DHCP_SERVER_CONF &c) { strcpy(c.szIf, ".."); }},
        {"interface unterminated", [](NET_DHCP_SERVER_CONF &c) { memset(c.szIf, 'e', sizeof c.szIf); }},
        {"tag", [](NET_DHCP_SERVER_CONF &c) { strcpy(c.szTag, "a\ndhcp-script=/x"); }},
        {"tag long", [](NET_DHCP_SERVER_CONF &c) { memset(c.szTag, 't', sizeof c.szTag); }},
    };
    for (const Case &c : cases) {
        // Each row edits a fresh valid copy, so the one changed field is the only possible cause
        // of the refusal.
        NET_DHCP_SERVER_CONF bad = DhcpConf();
        c.edit(bad);
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(net_set_dhcp_server_config_files(&bad, 1), 0) << c.what;
        EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00) << c.what;
    }
    EXPECT_EQ(net_set_dhcp_server_config_files(nullptr, 1), 0);
    EXPECT_EQ(ReadFile("/etc/dhcpd/dhcpd-eth0-lan0.conf").value(), conf);
    // Comparing the folder listing also catches a file created under another name, which the
    // content check above would miss.
    EXPECT_EQ(ListDir("/etc/dhcpd"), files);
}
