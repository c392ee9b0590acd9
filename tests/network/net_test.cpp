// Network interfaces in a namespace of their own (loopback, veth pairs,
// bridges; bonds and VLANs through the platform layer's emulation),
// traffic counters, ports in use, the host name, host resolution against
// /etc/hosts and the NetBIOS fallback, and reachability of loopback ports.
#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/net_link.h"
#include "testkit.h"
#include "vemo_net.h"
#include "vlibc_error.h"
#include "vlibc_lock.h"

using namespace vemo::test;

namespace {

// Options for a fake tool that prints the given text, whatever arguments it is called with.
FakeToolOptions Output(const std::string &text)
{
    FakeToolOptions opt;
    opt.output = text;
    return opt;
}

// A failed ASSERT_EQ leaves this helper but not the test that called it, and it requires a void
// return type. The output of ip is thrown away, so the command text is what a failure message
// shows.
void Ip(const std::string &args)
{
    std::string cmd = "ip " + args + " >/dev/null 2>&1";
    ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
}

void Up(const std::string &name) { Ip("link set " + name + " up"); }

// Both ends must be up for either one to have a carrier and count as running. Pass false for up to
// leave both ends down.
void VethPair(const std::string &a, const std::string &b, bool up = true)
{
    Ip("link add " + a + " type veth peer name " + b);
    if (up) {
        Up(a);
        Up(b);
    }
}

void Bridge(const std::string &name)
{
    Ip("link add " + name + " type bridge");
    Up(name);
}

// The order matters: a sysfs mount shows the network devices of the namespace it is mounted from,
// so the namespace must be entered first.
void NewNetns()
{
    EnterLoopbackNetns();
    MountRealSysfs();
}

// The 8021q module as the library sees it: /sys/module/8021q.
void VlanModule(bool loaded)
{
    // The empty tmpfs hides the machine's real module list, so the result does not depend on the
    // kernel the test runs on. Call this after NewNetns(), whose new sysfs would otherwise cover
    // it.
    MountTmpfs("/sys/module");
    if (loaded) MakeDirs("/sys/module/8021q");
}

// Sorted, so the tests do not depend on the order in which the library lists interfaces. An error
// return of -1 gives an empty vector and looks like "nothing found". max must not exceed
// NET_IF_MAX, the size of the local array.
std::vector<std::string> Names(int type, int max = NET_IF_MAX)
{
    NET_IF_INFO list[NET_IF_MAX];
    memset(list, 0, sizeof list);
    int n = VLIBNetGetInterfaceInfo(list, max, type);
    std::vector<std::string> names;
    for (int i = 0; i < n; i++) names.push_back(list[i].szName);
    std::sort(names.begin(), names.end());
    return names;
}

using Strings = std::vector<std::string>;

// A listening or bound socket on a loopback address; port 0 picks one.
int Bound(int family, int type, int port, int *chosen = nullptr)
{
    int fd = socket(family, type, 0);
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Holds the socket to IPv6, so it stands for its own family alone; the port test binds 40004
    // once in each family.
    if (family == AF_INET6) setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
    struct sockaddr_storage ss = {};
    socklen_t len;
    if (family == AF_INET) {
        auto *sin = reinterpret_cast<sockaddr_in *>(&ss);
        sin->sin_family = AF_INET;
        sin->sin_port = htons(port);
        sin->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        len = sizeof *sin;
    } else {
        auto *sin6 = reinterpret_cast<sockaddr_in6 *>(&ss);
        sin6->sin6_family = AF_INET6;
        sin6->sin6_port = htons(port);
        sin6->sin6_addr = in6addr_loopback;
        len = sizeof *sin6;
    }
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&ss), len), 0) << strerror(errno);
    if (type == SOCK_STREAM) {
        EXPECT_EQ(listen(fd, 8), 0);
    }
    if (chosen) {
        // With port 0 the kernel picks the port at bind, and this is how the caller learns it. The
        // port field lies at the same offset in the IPv4 and IPv6 structures, so the IPv4 view
        // below reads both.
        getsockname(fd, reinterpret_cast<sockaddr *>(&ss), &len);
        *chosen = ntohs(reinterpret_cast<sockaddr_in *>(&ss)->sin_port);
    }
    return fd;
}

// Resolution through local files only.
void LocalResolver(const std::string &hosts)
{
    // "files" keeps lookups away from DNS, and "multi on" below lets a name that stands on several
    // lines of /etc/hosts return each of its addresses.
    WriteFile("/etc/nsswitch.conf", "hosts: files\n");
    WriteFile("/etc/host.conf", "multi on\n");
    WriteFile("/etc/resolv.conf", "nameserver 127.0.0.1\n");
    WriteFile("/etc/hosts", hosts);
}

}  // namespace

TEST(NetInterfaces, ListsByClassInANamespace)
{
    NewNetns();
    VethPair("eth0", "eth1");
    Ip("addr add 10.1.2.3/24 dev eth0");
    VethPair("eth2", "eth3");
    Bridge("br0");
    Ip("link set eth3 master br0");
    VethPair("gbr0", "gwlan0");
    VethPair("eth4", "eth5", false);

    // Loopback, the bridge member, the g* names and the interfaces that are
    // down are never listed.
    const Strings all = {"br0", "eth0", "eth1", "eth2"};
    // There are no bonds or VLANs in this namespace, so the class makes no difference and each
    // type must give the same four names.
    for (int type : {1, 2, 3, 3 | NET_IF_KEEP_HEARTBEAT, 7, 100}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(Names(type), all);
        EXPECT_EQ(VLIBNetGetInterfaceInfo(nullptr, NET_IF_MAX, type), 4);
    }
    // max limits the result even though four interfaces would match. A room of 0 is valid and
    // gives 0, while -1 further down is an error.
    EXPECT_EQ(Names(3, 2).size(), 2u);
    EXPECT_EQ(VLIBNetGetInterfaceInfo(nullptr, 0, 3), 0);

    // The record of eth0; eth1 has no IPv4 address and keeps what was there.
    NET_IF_INFO list[NET_IF_MAX];
    // Filled with a visible pattern, so that a field the call did not write can be told from one
    // it cleared.
    memset(list, 0xAB, sizeof list);
    int n = VLIBNetGetInterfaceInfo(list, NET_IF_MAX, 3);
    ASSERT_EQ(n, 4);
    const NET_IF_INFO *eth0 = nullptr, *eth1 = nullptr;
    for (int i = 0; i < n; i++) {
        if (!strcmp(list[i].szName, "eth0")) eth0 = &list[i];
        if (!strcmp(list[i].szName, "eth1")) eth1 = &list[i];
    }
    // Both pointers lead into list, so their checks have to come before list is filled again for
    // eth5.
    ASSERT_TRUE(eth0 && eth1);
    EXPECT_STREQ(eth0->szIP, "10.1.2.3");
    EXPECT_STREQ(eth0->szMask, "255.255.255.0");
    EXPECT_EQ(eth0->link, 2);
    EXPECT_TRUE(eth0->flags & IFF_UP);
    EXPECT_TRUE(eth0->flags & IFF_RUNNING);
    std::string mac = ReadFile("/sys/class/net/eth0/address").value_or("");
    char text[18];
    snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", eth0->hwAddr[0], eth0->hwAddr[1], eth0->hwAddr[2],
             eth0->hwAddr[3], eth0->hwAddr[4], eth0->hwAddr[5]);
    // The sysfs file ends in a newline, so just its first 17 characters are compared: six pairs of
    // digits and five colons.
    EXPECT_EQ(mac.substr(0, 17), text);
    // The cast is needed where char is signed, since 0xAB would otherwise compare as a negative
    // number.
    EXPECT_EQ((unsigned char)eth1->szIP[0], 0xABu);

    // A veth whose peer is down is up but not running.
    Up("eth5");
    memset(list, 0, sizeof list);
    n = VLIBNetGetInterfaceInfo(list, NET_IF_MAX, 3);
    // The four from before plus eth5. Its peer eth4 stays down, so eth5 has no carrier: it is
    // listed, but with link 0 where the running eth0 has 2.
    ASSERT_EQ(n, 5);
    const NET_IF_INFO *eth5 = nullptr;
    for (int i = 0; i < n; i++)
        if (!strcmp(list[i].szName, "eth5")) eth5 = &list[i];
    ASSERT_TRUE(eth5);
    EXPECT_EQ(eth5->link, 0);
    EXPECT_FALSE(eth5->flags & IFF_RUNNING);

    // The error code is reset before the call, so the value checked afterwards must come from that
    // call and not from an earlier one.
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VLIBNetGetInterfaceInfo(list, -1, 3), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VLIBNetGetInterfaceInfo(list, NET_IF_MAX, 0), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    // The heartbeat flag only modifies a class; without a class next to it the request is refused
    // just like type 0.
    EXPECT_EQ(VLIBNetGetInterfaceInfo(list, NET_IF_MAX, NET_IF_KEEP_HEARTBEAT), -1);

    // Class membership and bridge ports.
    EXPECT_EQ(net_is_dev_type_match("eth0", 3), 1);
    VLIBCErrorStateSetCode(0);
    // eth3 exists and is up, but as a member of br0 it belongs to no class. The answer is 0 with
    // error 0xBC00, while a null name also gives 0 but sets 0x0D00.
    EXPECT_EQ(net_is_dev_type_match("eth3", 3), 0);
    EXPECT_EQ(VLIBCErrorStateCode(), 0xBC00);
    EXPECT_EQ(net_is_dev_type_match("lo", 3), 0);
    EXPECT_EQ(net_is_dev_type_match(nullptr, 3), 0);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    EXPECT_EQ(net_is_bridge_port("eth3"), 1);
    EXPECT_EQ(net_is_bridge_port("eth0"), 0);
    EXPECT_EQ(net_is_bridge_port("br0"), 0);
    // As a path below /sys/class/net this would lead back to the real eth3, so a name with path
    // parts must not be followed.
    EXPECT_EQ(net_is_bridge_port("../net/eth3"), 0);
    EXPECT_EQ(net_is_bridge_port(nullptr), 0);
}

TEST(NetInterfaces, BondMastersAndSlaves)
{
    NewNetns();
    VethPair("eth0", "eth1");
    Bridge("bond0");  // stands for the bond; the facts below make it one
    // One device per line, name and then role. Class 1 then gives the slaves, class 2 puts the
    // master in their place, and class 3 gives both kinds.
    WriteFile(VEMO_PLATFORM_NET_LINKS, "# the bond of this box\nbond0 master\neth0 slave\neth1 slave\n");
    EXPECT_EQ(Names(1), (Strings{"eth0", "eth1"}));
    EXPECT_EQ(Names(2), (Strings{"bond0"}));
    EXPECT_EQ(Names(3), (Strings{"bond0", "eth0", "eth1"}));
    NET_IF_INFO one[1] = {};
    ASSERT_EQ(VLIBNetGetInterfaceInfo(one, 1, 2), 1);
    // To the kernel bond0 is a plain bridge, so this flag can come from the facts file alone.
    EXPECT_TRUE(one[0].flags & IFF_MASTER);
}

TEST(NetInterfaces, VlansReplaceTheirParentDevice)
{
    NewNetns();
    VlanModule(true);
    VethPair("eth0", "eth1");
    Bridge("eth0.100");  // stands for the VLAN
    // Three more VLANs on eth0 that are down: eth0 still counts once.
    for (const char *down : {"eth0.200", "eth0.300", "eth0.400"}) {
        // Bridge() also brings the device up, so it has to be taken down again afterwards.
        Bridge(down);
        Ip(std::string("link set ") + down + " down");
    }
    WriteFile(VEMO_PLATFORM_NET_LINKS,
              "eth0.100 vlan eth0\neth0.200 vlan eth0\n"
              "eth0.300 vlan eth0\neth0.400 vlan eth0\n");

    // Class 2 shows eth0.100 in place of its parent eth0, and eth1 stays because it has no VLAN.
    // Class 1 leaves the VLAN out and keeps eth0, and class 3 holds both.
    EXPECT_EQ(Names(2), (Strings{"eth0.100", "eth1"}));
    EXPECT_EQ(Names(1), (Strings{"eth0", "eth1"}));
    EXPECT_EQ(Names(3), (Strings{"eth0", "eth0.100", "eth1"}));
    EXPECT_EQ(net_is_dev_type_match("eth0", 2), 0);
    EXPECT_EQ(net_is_dev_type_match("eth0.100", 2), 1);
    EXPECT_EQ(net_is_dev_type_match("eth0.100", 1), 0);
    // Without a destination only the count is asked: parents are not taken off.
    EXPECT_EQ(VLIBNetGetInterfaceInfo(nullptr, NET_IF_MAX, 2), 3);
}

TEST(NetInterfaces, VlansAreNotAskedWithoutTheModule)
{
    NewNetns();
    VlanModule(false);
    VethPair("eth0", "eth1");
    Bridge("eth0.100");
    // The facts name a VLAN all the same, to show that they are not consulted without the module:
    // eth0.100 is then an ordinary device in class 1 as well as class 2.
    WriteFile(VEMO_PLATFORM_NET_LINKS, "eth0.100 vlan eth0\n");
    EXPECT_EQ(Names(2), (Strings{"eth0", "eth0.100", "eth1"}));
    EXPECT_EQ(Names(1), (Strings{"eth0", "eth0.100", "eth1"}));
}

TEST(NetInterfaces, HeartbeatLookupFailureListsEverything)
{
    NewNetns();
    VethPair("eth0", "eth1");
    WriteFile("/tmp/.ha.running", "");  // HA runs, but its library is missing
    SyslogCapture log;
    // A failed heartbeat lookup must not hide interfaces: the full list is returned and the
    // failure is only logged.
    EXPECT_EQ(Names(3), (Strings{"eth0", "eth1"}));
    EXPECT_TRUE(log.Contains("Failed to get heartbeat interface.")) << log.Joined();
    EXPECT_EQ(Names(3 | NET_IF_KEEP_HEARTBEAT), (Strings{"eth0", "eth1"}));
}

TEST(NetStat, CountersOfEveryInterfaceByName)
{
    NewNetns();
    // Created in reverse of the alphabetical order, so the sorted names expected below cannot come
    // from creation order.
    VethPair("zz0", "mon.x");
    VethPair("aa0", "bb0");

    // Some loopback traffic to count.
    int port = 0;
    int rx = Bound(AF_INET, SOCK_DGRAM, 0, &port);
    int tx = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Nobody reads these datagrams from rx; the loopback device counts them as sent and received
    // all the same. Three packets of 5 bytes set the lower bound of 15 bytes, and headers come on
    // top.
    for (int i = 0; i < 3; i++) sendto(tx, "hello", 5, 0, reinterpret_cast<sockaddr *>(&to), sizeof to);

    NET_STAT *stats = net_stat_init(8);
    ASSERT_NE(stats, nullptr);
    int n = net_stat_get_all(stats, 8);
    ASSERT_EQ(n, 4);  // mon.x is left out
    Strings names;
    for (int i = 0; i < n; i++) {
        names.push_back(stats[i].szName);
        EXPECT_EQ(stats[i].used, 1);
    }
    EXPECT_EQ(names, (Strings{"aa0", "bb0", "lo", "zz0"}));
    for (int i = 0; i < n; i++) {
        if (names[i] != "lo") continue;
        EXPECT_GE(stats[i].rxPackets, 3);
        EXPECT_EQ(stats[i].rxPackets, stats[i].txPackets);
        EXPECT_EQ(stats[i].rxBytes, stats[i].txBytes);
        EXPECT_GE(stats[i].rxBytes, 3 * 5);
    }
    // Room for two: the first two lines of the file, sorted.
    EXPECT_EQ(net_stat_get_all(stats, 2), 2);
    EXPECT_LT(strcmp(stats[0].szName, stats[1].szName), 0);
    net_stat_free(stats);
    net_stat_free(nullptr);
    close(rx);
    close(tx);

    SyslogCapture log;
    VLIBCErrorStateSetCode(0);
    // Zero items is an error and returns no block, so callers must check for null before they use
    // the result.
    EXPECT_EQ(net_stat_init(0), nullptr);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    EXPECT_TRUE(log.Contains("Invaild Argument (0 != nItem)=[0]")) << log.Joined();
    NET_STAT one;
    EXPECT_EQ(net_stat_get_all(nullptr, 1), -1);
    EXPECT_EQ(net_stat_get_all(&one, 0), -1);
}

TEST(NetPorts, LocalPortsInUseWithinARange)
{
    // A fresh namespace has no sockets of other programs, which is what allows the exact port sets
    // below.
    EnterLoopbackNetns();
    int fds[] = {
        Bound(AF_INET, SOCK_STREAM, 40001),  Bound(AF_INET6, SOCK_STREAM, 40002), Bound(AF_INET, SOCK_STREAM, 40004),
        Bound(AF_INET6, SOCK_STREAM, 40004), Bound(AF_INET, SOCK_DGRAM, 40003),   Bound(AF_INET6, SOCK_DGRAM, 40005),
        Bound(AF_INET, SOCK_STREAM, 40020),
    };
    // A connected pair: its ephemeral client port lies outside the range.
    int client = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(40001);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The test does not accept this connection; the kernel completes it from the listen queue, so
    // connect succeeds anyway.
    ASSERT_EQ(connect(client, reinterpret_cast<sockaddr *>(&to), sizeof to), 0);

    // count goes in as the room and comes back as the number of ports found. The vector has at
    // least one element so that its pointer is not null, and -7 is no port, so a slot counted but
    // not written would show in the set. Order and repeats are lost in the set.
    auto scan = [](int room, int low, int high, int tcp) {
        std::vector<int> ports(room > 0 ? room : 1, -7);
        int count = room;
        EXPECT_EQ(net_get_port_used_in_range(ports.data(), &count, low, high, tcp), 0);
        ports.resize(count);
        return std::set<int>(ports.begin(), ports.end());
    };
    // 40004 is open for IPv4 and IPv6 and appears once in the set; 40020 lies above the range. The
    // UDP ports 40003 and 40005 show up only in the second scan, where tcp is 0.
    EXPECT_EQ(scan(16, 40000, 40010, 1), (std::set<int>{40001, 40002, 40004}));
    EXPECT_EQ(scan(16, 40000, 40010, 0), (std::set<int>{40003, 40005}));
    // Both ends belong to the range, so equal bounds still find one port. Bounds in reverse order,
    // as in the next scan, are an empty range and not an error.
    EXPECT_EQ(scan(16, 40001, 40001, 1), (std::set<int>{40001}));
    EXPECT_EQ(scan(16, 40020, 40010, 1), (std::set<int>{}));
    // Four TCP ports match but there is room for two. A set size of 2 also shows that the slots
    // were not filled with the same port twice.
    EXPECT_EQ(scan(2, 40000, 40030, 1).size(), 2u);

    int ports[4] = {-7, -7, -7, -7};
    int count = 0;
    EXPECT_EQ(net_get_port_used_in_range(ports, &count, 0, 65535, 1), 0);
    EXPECT_EQ(count, 0);
    // With a room of 0 the call succeeds and must not touch the buffer; a negative room is an
    // error.
    EXPECT_EQ(ports[0], -7);
    count = -1;
    EXPECT_EQ(net_get_port_used_in_range(ports, &count, 0, 65535, 1), -1);
    EXPECT_EQ(net_get_port_used_in_range(nullptr, &count, 0, 65535, 1), -1);
    EXPECT_EQ(net_get_port_used_in_range(ports, nullptr, 0, 65535, 1), -1);
    for (int fd : fds) close(fd);
    close(client);
}

TEST(NetHostname, ShortNameUnderTheHostLock)
{
    char out[64];
    // The length counts the 16 characters without the closing zero byte, which sethostname does
    // not need.
    ASSERT_EQ(sethostname("box1.example.com", 16), 0);
    EXPECT_EQ(net_lnx_get_hostname(out), 1);
    EXPECT_STREQ(out, "box1");
    ASSERT_EQ(sethostname("plain", 5), 0);
    EXPECT_EQ(net_lnx_get_hostname(out), 1);
    EXPECT_STREQ(out, "plain");
    ASSERT_EQ(sethostname(".hidden", 7), 0);
    // Everything before the first dot is the name, and here that is nothing. The result 0 with an
    // empty string is distinct from 1 for a name found and -1 for an error.
    EXPECT_EQ(net_lnx_get_hostname(out), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(net_lnx_get_hostname(nullptr), -1);

    // A writer holding the lock makes the reader give up after its limit.
    BackgroundChild writer([] { return VLIBCFileLock(FILE_LOCK_HOST | FILE_LOCK_EXCLUSIVE, 0); });
    // The writer must hold the lock before the read starts, or the reader could get in first and
    // succeed.
    ASSERT_TRUE(writer.Ready());
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(net_lnx_get_hostname(out), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0400);
}

TEST(NetResolve, HostsFileThenNetbios)
{
    EnterLoopbackNetns();
    LocalResolver(
        "127.0.0.1 localhost\n"
        "127.0.0.2 multi.test\n127.0.0.3 multi.test\n127.0.0.4 multi.test\n"
        "127.0.0.5 multi.test\nfd00::1 multi.test\n");
    FakeTool nmb = InstallFakeTool("/usr/vemo/bin/nmblookup", Output("querying nbhost on 127.255.255.255\n"
                                                                     "10.0.0.7 nbhost<00>\n"
                                                                     "10.0.0.8 nbhost<20>\n"
                                                                     "bogus nbhost<00>\n"
                                                                     "10.0.0.9 otherhost<00>\n"));
    // A marker that none of the calls below, failed lookups included, may change; it is checked at
    // the very end.
    VLIBCErrorStateSetCode(0x1234);

    NET_ADDR addrs[8];
    memset(addrs, 0x5A, sizeof addrs);
    // The last argument chooses what is returned. With 1 it is the total found, 5, though just two
    // records are filled; with 0, as in the later call, it is the number stored, 2.
    EXPECT_EQ(net_resolve_host("multi.test", addrs, 2, 1), 5);
    EXPECT_STREQ(addrs[0].szAddr, "127.0.0.2");
    EXPECT_EQ(addrs[0].family, 2);
    EXPECT_STREQ(addrs[1].szAddr, "127.0.0.3");
    EXPECT_EQ((unsigned char)addrs[2].szAddr[0], 0x5Au);  // beyond max: not cleared
    EXPECT_EQ(net_resolve_host("multi.test", addrs, 2, 0), 2);

    memset(addrs, 0x5A, sizeof addrs);
    ASSERT_EQ(net_resolve_host_port("multi.test", 445, addrs, 8, 0), 5);
    // Compared as a set, so the order of the addresses does not matter here. The families are the
    // Linux values 2 for IPv4 and 10 for IPv6.
    std::set<std::pair<std::string, int>> got;
    for (int i = 0; i < 5; i++) got.insert({addrs[i].szAddr, addrs[i].family});
    EXPECT_EQ(got, (std::set<std::pair<std::string, int>>{
                       {"127.0.0.2", 2}, {"127.0.0.3", 2}, {"127.0.0.4", 2}, {"127.0.0.5", 2}, {"fd00::1", 10}}));
    EXPECT_STREQ(addrs[5].szAddr, "");  // cleared up to max
    EXPECT_EQ(net_resolve_host("multi.test", nullptr, 8, 1), 5);
    EXPECT_TRUE(nmb.Calls().empty());

    // Names with a dot or a colon are never NetBIOS names.
    EXPECT_EQ(net_resolve_host("no.such.name", addrs, 8, 0), 0);
    EXPECT_EQ(net_resolve_host("bad:name", addrs, 8, 0), 0);
    EXPECT_TRUE(nmb.Calls().empty());

    memset(addrs, 0x5A, sizeof addrs);
    // The name is not in the hosts file and has no dot, so the lookup tool is asked and its two
    // valid lines become the result.
    EXPECT_EQ(net_resolve_host("nbhost", addrs, 8, 0), 2);
    EXPECT_STREQ(addrs[0].szAddr, "10.0.0.7");
    EXPECT_EQ(addrs[0].family, 2);
    EXPECT_STREQ(addrs[1].szAddr, "10.0.0.8");
    EXPECT_EQ(nmb.CommandLines(), (Strings{"nbhost"}));
    EXPECT_EQ(net_resolve_host("nbhost", addrs, 1, 0), 1);
    EXPECT_EQ(net_resolve_host("nbhost", addrs, 1, 1), 2);
    // Forget the recorded calls, so that the empty check below speaks for the next names alone.
    nmb.Clear();

    // A name that would read as an option never reaches the tool.
    EXPECT_EQ(net_resolve_host("-R", addrs, 8, 0), 0);
    EXPECT_EQ(net_resolve_host("", addrs, 8, 0), 0);
    EXPECT_TRUE(nmb.Calls().empty());
    EXPECT_EQ(net_resolve_host(nullptr, addrs, 8, 0), 0);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x1234);  // the resolver sets no error
}

TEST(NetConnect, LoopbackPortsWithinTheLimit)
{
    EnterLoopbackNetns();
    LocalResolver("127.0.0.1 localhost\n127.0.0.1 svc.test\n");
    FakeTool nmb = InstallFakeTool("/usr/vemo/bin/nmblookup", Output("127.0.0.1 nbhost<00>\n"));
    int port = 0;
    int listener = Bound(AF_INET, SOCK_STREAM, 0, &port);
    int closedPort = 0;
    // Binds a port, notes its number and frees it again. In this private namespace nothing else
    // takes it, so a connect to it is refused.
    close(Bound(AF_INET, SOCK_STREAM, 0, &closedPort));

    EXPECT_EQ(net_is_connected("127.0.0.1", port, 2), 1);
    // The kernel has already queued the connection and buffered its data, so accepting after the
    // call has returned still works.
    int conn = accept(listener, nullptr, nullptr);
    ASSERT_GE(conn, 0);
    // Preset to something other than zero, so the zero checked below must have been received.
    char byte = 'x';
    EXPECT_EQ(recv(conn, &byte, 1, 0), 1);
    EXPECT_EQ(byte, '\0');  // the one zero byte of the test
    close(conn);
    EXPECT_EQ(net_is_connected("svc.test", port, 2), 1);
    EXPECT_TRUE(nmb.Calls().empty());

    // No listener: the NetBIOS lookup is tried for any host, dots or not.
    EXPECT_EQ(net_is_connected("127.0.0.1", closedPort, 2), 0);
    EXPECT_EQ(net_is_connected("10.9.9.9", port, 2), 0);  // no route in the namespace
    // The fake tool answers both queries with an address for nbhost, not for the name asked, so
    // neither lookup yields an address to try.
    EXPECT_EQ(nmb.CommandLines(), (Strings{"127.0.0.1", "10.9.9.9"}));
    nmb.Clear();
    EXPECT_EQ(net_is_connected("nbhost", port, 2), 1);
    EXPECT_EQ(nmb.CommandLines(), (Strings{"nbhost"}));
    nmb.Clear();

    SyslogCapture log;
    EXPECT_EQ(net_is_connected("-d10", port, 2), 0);
    EXPECT_TRUE(nmb.Calls().empty());
    EXPECT_EQ(net_is_connected(nullptr, port, 2), 0);
    EXPECT_TRUE(log.Contains("bad parameter, szHost is NULL"));
    // The number is above 65535, the highest port there is, and the answer is a plain 0.
    EXPECT_EQ(net_is_connected("127.0.0.1", 70000, 2), 0);
    close(listener);
}

TEST(NetConnect, SocketStateAfterSelect)
{
    EnterLoopbackNetns();
    int port = 0;
    int listener = Bound(AF_INET, SOCK_STREAM, 0, &port);
    int closedPort = 0;
    close(Bound(AF_INET, SOCK_STREAM, 0, &closedPort));

    auto attempt = [](int p) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in to = {};
        to.sin_family = AF_INET;
        to.sin_port = htons(p);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The socket does not block, so the result is not known yet and is left to select.
        connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to);
        fd_set w;
        FD_ZERO(&w);
        FD_SET(fd, &w);
        timeval tv = {2, 0};
        // A refused connection makes the socket writable just as a successful one does, so the
        // write set alone does not prove success. The closed port checks that the function tells
        // the two apart.
        select(fd + 1, nullptr, &w, nullptr, &tv);
        int ok = net_socket_is_connected(fd, nullptr, &w);
        fd_set none;
        FD_ZERO(&none);
        // The same socket with empty sets must give 0 even when the connection stands, because
        // select has not reported it as ready.
        int unset = net_socket_is_connected(fd, &none, &none);
        close(fd);
        return std::make_pair(ok, unset);
    };
    EXPECT_EQ(attempt(port), std::make_pair(1, 0));
    EXPECT_EQ(attempt(closedPort), std::make_pair(0, 0));
    EXPECT_EQ(net_socket_is_connected(-1, nullptr, nullptr), 0);
    close(listener);
}
