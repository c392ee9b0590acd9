// Port-range sets and the port-conflict check against the port-forward
// rules, the firewall's services, the built-in daemons' ports and the
// sockets in use.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "testkit.h"
#include "vemo_port_range.h"
#include "vemo_vhost.h"
#include "vlibc_error.h"

using namespace vemo::test;

namespace {

using Ranges = std::vector<std::pair<int, int>>;

// Copies a set into pairs for comparison and checks two rules on the way: is_range is 1 exactly
// when begin and end differ, and count equals the number of nodes in the list.
Ranges Of(const VLIB_PORT_RANGE *set)
{
    Ranges out;
    int n = 0;
    for (auto *p = set->pList; p; p = p->next, n++) {
        out.emplace_back(p->begin, p->end);
        EXPECT_EQ(p->is_range, p->begin != p->end ? 1 : 0);
    }
    EXPECT_EQ(n, set->count);
    return out;
}

// Adds one range and derives is_range from its ends, so Add(set, 5, 5) stores a single port.
int Add(VLIB_PORT_RANGE *set, int begin, int end)
{
    VEMO_SERVICE_CONF_PORT r = {};
    r.begin = begin;
    r.end = end;
    r.is_range = begin != end;
    return VLIBPortRangeAdd(set, &r);
}

// The conflict records as (begin, end) pairs, single ports as (n, n).
Ranges Conflicts(const VEMO_SERVICE_CONF_PORT *p)
{
    // A null list gives an empty result. For a single port end is not read and begin is used
    // twice. Each record must carry direction 0 and protocol 3, whichever protocols were asked
    // for.
    Ranges out;
    for (; p; p = p->next) {
        EXPECT_EQ(p->direction, 0);
        EXPECT_EQ(p->protocol, 3);
        out.emplace_back(p->begin, p->is_range ? p->end : p->begin);
    }
    return out;
}

struct Answer {
    int result;
    Ranges conflicts;
};

// Runs one check and gathers its status and conflicts, freeing the list so that callers own
// nothing. flags selects the sources: 0x2 port-forward rules, 0x4 firewall services, 0x8 built-in
// daemons, 0x10 sockets in use.
Answer Check(const char *skip, const char *ports, const char *protocols, int flags)
{
    VEMO_SERVICE_CONF_PORT *list = nullptr;
    // Brace initialisation evaluates from left to right, so the check has filled list before
    // Conflicts walks it. With parentheses that order would not be guaranteed.
    Answer a{service_is_port_conflict(skip, ports, protocols, flags, &list), Conflicts(list)};
    service_conf_port_list_free(list);
    return a;
}

// A listening TCP or bound UDP socket on 127.0.0.1.
int Bound(int type, int port)
{
    int fd = socket(AF_INET, type, 0);
    EXPECT_GE(fd, 0);
    sockaddr_in at = {};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<uint16_t>(port));
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&at), sizeof at), 0);
    // Only a stream socket can listen; a datagram socket holds its port once it is bound. The
    // caller closes the returned descriptor.
    if (type == SOCK_STREAM) {
        EXPECT_EQ(listen(fd, 1), 0);
    }
    return fd;
}

// Empties both configuration files before each test, so ports or a maxvhost set by one test do not
// reach the next. Other files that a test writes are not reset here.
class PortConflict : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteFile("/etc/vemoinfo.conf", "");
        WriteFile("/etc.defaults/vemoinfo.conf", "");
    }
};

}  // namespace

TEST(PortRangeSet, AddMergesOverlappingAndAdjacentRanges)
{
    // Ranges join when they overlap or when one begins right after the other ends: 10-20 and 21-30
    // become 10-30, while 5 and 7 stay apart until 6 arrives. In "swallows several", 2-12 absorbs
    // 1-2, 5-6 and 9-10 into 1-12 and leaves 20-21 alone. "top port" checks joining at 65535, the
    // highest port.
    struct Case {
        const char *what;
        Ranges adds, result;
    } cases[] = {
        {"adjacent", {{10, 20}, {21, 30}}, {{10, 30}}},
        {"gap then fill", {{5, 5}, {7, 7}, {6, 6}}, {{5, 7}}},
        {"gap kept", {{5, 5}, {7, 7}}, {{5, 5}, {7, 7}}},
        {"sorted", {{50, 60}, {1, 2}, {30, 31}}, {{1, 2}, {30, 31}, {50, 60}}},
        {"inside", {{10, 30}, {15, 20}}, {{10, 30}}},
        {"swallows several", {{1, 2}, {5, 6}, {9, 10}, {20, 21}, {2, 12}}, {{1, 12}, {20, 21}}},
        {"top port", {{65535, 65535}, {65534, 65534}}, {{65534, 65535}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        VLIB_PORT_RANGE *set = VLIBPortRangeCreate();
        for (auto [b, e] : c.adds) ASSERT_EQ(Add(set, b, e), 0);
        EXPECT_EQ(Of(set), c.result);
        VLIBPortRangeFree(set);
    }
    // A single port's end is set to its begin.
    VLIB_PORT_RANGE *set = VLIBPortRangeCreate();
    VEMO_SERVICE_CONF_PORT single = {1, 0, 3, 42, 0, nullptr};
    ASSERT_EQ(VLIBPortRangeAdd(set, &single), 0);
    // The correction is made in the caller's own record: end goes in as 0 and comes back as 42.
    EXPECT_EQ(single.end, 42);
    EXPECT_EQ(VLIBPortRangeAdd(nullptr, &single), -1);
    EXPECT_EQ(VLIBPortRangeAdd(set, nullptr), -1);
    VLIBPortRangeFree(set);
}

TEST(PortRangeSet, ImportJoinAndOverlap)
{
    VLIB_PORT_RANGE *a = VLIBPortRangeCreate(), *b = VLIBPortRangeCreate(), *c = VLIBPortRangeCreate();
    // Items are separated by commas and a range is written begin:end. Blanks and empty items are
    // skipped, and the order of the text does not matter.
    ASSERT_EQ(VLIBPortRangeImport(a, "20:30, 1:10,,"), 0);
    EXPECT_EQ(Of(a), (Ranges{{1, 10}, {20, 30}}));
    ASSERT_EQ(VLIBPortRangeImport(b, "5:25"), 0);
    // Importing adds to the set, so an empty text leaves the 5-25 from the line above in place.
    ASSERT_EQ(VLIBPortRangeImport(b, ""), 0);
    ASSERT_EQ(VLIBPortRangeOverlap(a, b, c), 0);
    // The set holds what both inputs share: 1-10 and 20-30 against 5-25 leave 5-10 and 20-25.
    EXPECT_EQ(Of(c), (Ranges{{5, 10}, {20, 25}}));
    // The result joins what C held.
    ASSERT_EQ(VLIBPortRangeImport(b, "100,26"), 0);
    ASSERT_EQ(VLIBPortRangeJoin(c, b), 0);
    // b now holds 5-26 and 100, because 26 joined its 5-25. That range closes the gap between c's
    // two ranges.
    EXPECT_EQ(Of(c), (Ranges{{5, 26}, {100, 100}}));
    EXPECT_EQ(VLIBPortRangeOverlap(a, nullptr, c), -1);
    EXPECT_EQ(VLIBPortRangeJoin(nullptr, b), -1);
    EXPECT_EQ(VLIBPortRangeImport(a, nullptr), -1);
    VLIBPortRangeFree(a);
    VLIBPortRangeFree(b);
    VLIBPortRangeFree(c);
    VLIBPortRangeFree(nullptr);
}

TEST_F(PortConflict, ArgumentsAreChecked)
{
    VEMO_SERVICE_CONF_PORT *list = nullptr;
    for (int flags : {0, 32}) EXPECT_EQ(service_is_port_conflict("", "80", "tcp", flags, &list), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    // A null skip text is refused, whereas an empty one means that no service is skipped.
    EXPECT_EQ(service_is_port_conflict(nullptr, "80", "tcp", 2, &list), -1);
    EXPECT_EQ(service_is_port_conflict("", "80", "tcp", 2, nullptr), -1);
    // Bit 0x1 alone checks nothing.
    EXPECT_EQ(service_is_port_conflict("", "80", "tcp", 1, &list), 0);
}

TEST_F(PortConflict, PortForwardRules)
{
    WriteFile("/etc/portforward/rule.conf",
              "[rule1]\nservice_id=other\nprotocol name=tcp\ns_port=8000-8100\nr_port=9000\n"
              "[rule2]\nservice_id=mine\nr_port=7000\n");
    // A conflict is the shared part, not the whole rule: 8090:8200 against 8000-8100 gives
    // 8090-8100. Conflicts come in the order found, r_port before s_port, which is why 9000
    // precedes 8090 there. Skipped services may be separated by a comma or a blank.
    struct Case {
        const char *skip, *ports;
        Answer answer;
    } cases[] = {
        // rule2 keeps rule1's s_port: 8050 conflicts with both rules.
        {"", "8050", {1, {{8050, 8050}, {8050, 8050}}}},
        {"other", "8050", {1, {{8050, 8050}}}},
        {"other,mine", "8050", {0, {}}},
        {"mine", "7000:8000", {1, {{8000, 8000}}}},
        {"other", "6999:7000", {1, {{7000, 7000}}}},
        {"other mine", "1:65535", {0, {}}},
        {"mine", "8090:8200,9000", {1, {{9000, 9000}, {8090, 8100}}}},
        {"", "80", {0, {}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.skip) + " / " + c.ports);
        Answer a = Check(c.skip, c.ports, "tcp", 0x2);
        EXPECT_EQ(a.result, c.answer.result);
        EXPECT_EQ(a.conflicts, c.answer.conflicts);
    }
    // Malformed request items and rules fail the check.
    EXPECT_EQ(Check("", ":80", "tcp", 0x2).result, -1);
    EXPECT_EQ(Check("", "70000", "tcp", 0x2).result, -1);
    // This rule has no protocol name, and there is no earlier rule to take one from, so the check
    // fails instead of passing over the rule.
    WriteFile("/etc/portforward/rule.conf", "[rule1]\nservice_id=x\ns_port=1\nr_port=2\n");
    EXPECT_EQ(Check("", "1", "tcp", 0x2).result, -1);
    RemoveTree("/etc/portforward/rule.conf");
    // A missing rule file counts as having no rules, not as an error.
    EXPECT_EQ(Check("", "1", "tcp", 0x2).result, 0);
}

TEST_F(PortConflict, FirewallServices)
{
    WriteFile("/usr/local/etc/services.d/pkg.sc", "[pkgsvc]\ntitle=t\ndesc=d\ndst.ports=\"6000:6010/udp\"\n");
    // With an empty protocols text both protocols are checked. Conflicts are listed per service
    // and not merged: 3240:3300 gives 3240-3259 and 3261 from one service, then 3260 from the
    // other, although together they are contiguous.
    struct Case {
        const char *skip, *ports, *protocols;
        Answer answer;
    } cases[] = {
        {"", "22", "tcp", {1, {{22, 22}}}},
        {"ssh", "22", "tcp", {0, {}}},
        {"", "22", "udp", {0, {}}},
        {"", "5000", "", {1, {{5000, 5000}, {5000, 5000}}}},  // vadm and vadm_https
        {"", "6005", "udp", {1, {{6005, 6005}}}},
        {"pkgsvc", "6000:6020", "udp", {0, {}}},
        {"", "3240:3300", "tcp", {1, {{3240, 3259}, {3261, 3261}, {3260, 3260}}}},  // mfp, iscsitrg
        {"", "40000", "tcp,udp", {0, {}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.skip) + " / " + c.ports + " / " + c.protocols);
        Answer a = Check(c.skip, c.ports, c.protocols, 0x4);
        EXPECT_EQ(a.result, c.answer.result);
        EXPECT_EQ(a.conflicts, c.answer.conflicts);
    }
    // A protocol name other than tcp or udp fails the check, even though port 22 is in the list.
    EXPECT_EQ(Check("", "22", "icmp", 0x4).result, -1);
}

TEST_F(PortConflict, BuiltInDaemonPorts)
{
    WriteFile("/etc/vemoinfo.conf", "ftpport=\"21\"\nftplowport=\"55536\"\nftphighport=\"55663\"\nhttpport=\"8080\"\n");
    // The FTP low and high ports form one inclusive range, 55536-55663: 55600 conflicts, 55664
    // does not, and 55660:55670 is cut to 55660-55663. Skipping ftp drops its control port and
    // that range together.
    struct Case {
        const char *skip, *ports;
        Answer answer;
    } cases[] = {
        {"", "21", {1, {{21, 21}}}},
        {"", "55600", {1, {{55600, 55600}}}},
        {"", "55664", {0, {}}},
        {"ftp", "21,55600", {0, {}}},
        {"", "20:22,55660:55670", {1, {{21, 21}, {55660, 55663}}}},
        {"", "8080", {1, {{8080, 8080}}}},
        {"http", "8080", {0, {}}},
        {"http_extra", "8080", {0, {}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.skip) + " / " + c.ports);
        Answer a = Check(c.skip, c.ports, "tcp", 0x8);
        EXPECT_EQ(a.result, c.answer.result);
        EXPECT_EQ(a.conflicts, c.answer.conflicts);
    }
    // Ports found by an earlier source are joined with these, sorted.
    WriteFile("/etc/portforward/rule.conf", "[r]\nservice_id=x\nprotocol name=tcp\ns_port=55600\nr_port=1\n");
    Answer both = Check("", "55599:55601,21", "tcp", 0x2 | 0x8);
    EXPECT_EQ(both.result, 1);
    // The forward rule yields 55600 and the daemon ports yield 21 and 55599-55601. The joined
    // result holds 55600 once, inside the range.
    EXPECT_EQ(both.conflicts, (Ranges{{21, 21}, {55599, 55601}}));

    // A passive range that is not a pair of ports fails the check.
    WriteFile("/etc/vemoinfo.conf", "ftpport=\"21\"\nftplowport=\"\"\nftphighport=\"55663\"\n");
    EXPECT_EQ(Check("", "21", "tcp", 0x8).result, -1);
    WriteFile("/etc/vemoinfo.conf", "ftpport=\"21\"\nftplowport=\"1\"\nftphighport=\"\"\n");
    // An empty high end, unlike the empty low end above, does not fail the check, and port 1 does
    // not count as taken.
    EXPECT_EQ(Check("", "1", "tcp", 0x8).result, 0);
    WriteFile("/etc/vemoinfo.conf", "admin_port=\"50x\"\n");
    EXPECT_EQ(Check("", "1", "tcp", 0x8).result, -1);
    // Once vadm is skipped, its unreadable port value no longer matters to the result.
    EXPECT_EQ(Check("vadm", "1", "tcp", 0x8).result, 0);
}

TEST_F(PortConflict, PortsInUse)
{
    // Comes before the sockets are opened, because a socket stays in the network namespace in
    // which it was created.
    EnterLoopbackNetns();
    int tcp = Bound(SOCK_STREAM, 40100);
    int udp = Bound(SOCK_DGRAM, 40300);
    // Makes 40100 the web server's configured port, so the cases that skip http_extra can tell its
    // own socket from the one on 40300.
    WriteFile("/etc/vemoinfo.conf", "httpport=\"40100\"\n");
    struct Case {
        const char *skip, *ports, *protocols;
        int result;
    } cases[] = {
        {"", "40100", "tcp", 1},
        {"", "40100", "udp", 0},
        {"", "40100", "", 0},
        {"", "40050:40150", "tcp,udp", 1},
        {"", "40101:40200", "tcp", 0},
        {"", "40300", "udp", 1},
        {"", "40300", "tcp", 0},
        // The skipped service's own ports do not count.
        {"http_extra", "40100", "tcp", 0},
        {"http_extra", "40100,40300", "tcp,udp", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.skip) + " / " + c.ports + " / " + c.protocols);
        EXPECT_EQ(Check(c.skip, c.ports, c.protocols, 0x10).result, c.result);
    }
    // An empty protocols text checks nothing in use but both protocols of the firewall list.
    EXPECT_EQ(Check("", "22", "", 0x10).result, 0);
    // 0x14 combines the sockets with the firewall services. Only the latter treat the empty text
    // as both protocols, so the conflict on 22 comes from them.
    EXPECT_EQ(Check("", "22", "", 0x14).result, 1);

    SyslogCapture log;
    // Port 0 is rejected as a request, with an error code and a log line, instead of being
    // reported as free.
    EXPECT_EQ(Check("", "0", "tcp", 0x10).result, -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    EXPECT_TRUE(log.Contains("Invalid Argument!!"));
    close(tcp);
    close(udp);
}

TEST_F(PortConflict, VirtualHostPortsOfSkippedServices)
{
    EnterLoopbackNetns();
    int tcp = Bound(SOCK_STREAM, 40400);
    // 40400 is both listened on and configured, while 40500 is only configured. The cases below
    // can thus separate a real socket from a Listen line.
    WriteFile("/usr/vemo/etc/httpd-vhost.conf-user", "Listen 40400\nListen 40500\n");
    // Another skipped service: a Listen port inside the request conflicts.
    EXPECT_EQ(Check("svc", "40450:40550", "tcp", 0x10).result, 1);
    // The request lies strictly between the two Listen ports, so neither end touches one.
    EXPECT_EQ(Check("svc", "40401:40499", "tcp", 0x10).result, 0);
    // The web server itself: its Listen ports are its own.
    EXPECT_EQ(Check("http", "40400", "tcp", 0x10).result, 0);
    EXPECT_EQ(Check("http_extra", "40400", "tcp", 0x10).result, 0);
    // https does not share the exemption of http and http_extra, so the socket on 40400 counts
    // against it.
    EXPECT_EQ(Check("https", "40400", "tcp", 0x10).result, 1);

    SyslogCapture log;
    for (const char *max : {"0", "101"}) {
        SCOPED_TRACE(max);
        // Drops the messages of the previous round, so a match can only come from this one.
        log.Clear();
        WriteFile("/etc/vemoinfo.conf", std::string("maxvhost=\"") + max + "\"\n");
        EXPECT_EQ(Check("svc", "40401", "tcp", 0x10).result, -1);
        EXPECT_TRUE(log.Contains(std::string("wrong max vhost num: ") + max));
        // Without a skipped service the files are not read.
        EXPECT_EQ(Check("", "40401", "tcp", 0x10).result, 0);
    }
    // More Listen lines than "maxvhost" allows.
    WriteFile("/etc/vemoinfo.conf", "maxvhost=\"1\"\n");
    EXPECT_EQ(Check("svc", "40401", "tcp", 0x10).result, -1);
    // Two Listen lines against a limit of 1 fail the check although 40401 is not among them, and
    // the error code is a separate one.
    EXPECT_EQ(VLIBCErrorStateCode(), 0x2A00);
    close(tcp);
}
