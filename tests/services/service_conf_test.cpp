// Service definition files: port list texts both ways, the parsing of files
// and sections, the reading of both services.d directories, and the copies
// of records.
#include <string>
#include <vector>

#include "testkit.h"
#include "vemo_service_conf.h"
#include "vlibc_error.h"

using namespace vemo::test;

namespace {

// Feeds texts, files and records to the service definition parser and compares the linked lists it
// builds, flattened into vectors so that one comparison covers a whole list. New items go to the
// head, so expected ports, sections and files stand in reverse order of reading. A port list must
// be null before parsing fills it, and results are released with the free function for their type.
// Refused input is checked by return value, and where it matters also by error code, log line and
// a list that stays null.
struct Port {
    int is_range, protocol, begin, end;
    bool operator==(const Port &) const = default;
};

// A null list gives an empty vector. Direction is not copied, so tests that care about it check it
// on the list itself.
std::vector<Port> Ports(const VEMO_SERVICE_CONF_PORT *p)
{
    std::vector<Port> out;
    for (; p; p = p->next) out.push_back({p->is_range, p->protocol, p->begin, p->end});
    return out;
}

// The names are copied into strings, so the vector stays valid after the list is freed.
std::vector<std::string> SectionNames(const VEMO_SERVICE_CONF_SECTION *s)
{
    std::vector<std::string> out;
    for (; s; s = s->next) out.push_back(s->szName);
    return out;
}

}  // namespace

TEST(ServiceConfPorts, TextsParseAndWriteBack)
{
    // A record reads is_range, protocol, begin, end. A single port has end 0, and a text without a
    // protocol, or with nothing after the slash, gets 3 for both.
    struct Case {
        const char *text;
        std::vector<Port> records;
        const char *ports, *protocols;
    } cases[] = {
        {"80", {{0, 3, 80, 0}}, "80", "tcp,udp"},
        {"8000:7000/TCP", {{1, 1, 8000, 7000}}, "7000:8000", "tcp"},
        {"21,22", {{0, 3, 22, 0}, {0, 3, 21, 0}}, "22,21", "tcp,udp"},
        {"0", {{0, 3, 0, 0}}, "0", "tcp,udp"},
        {" 20 , 55536:55663 /udp, TCP ", {{1, 3, 55536, 55663}, {0, 3, 20, 0}}, "55536:55663,20", "tcp,udp"},
        {"69/udp", {{0, 2, 69, 0}}, "69", "udp"},
        {"443/", {{0, 3, 443, 0}}, "443", "tcp,udp"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        VEMO_SERVICE_CONF_PORT *list = nullptr;
        ASSERT_EQ(service_conf_ports_get(c.text, 1, &list), 0);
        // Blanks are dropped and case is ignored: " 20 , 55536:55663 /udp, TCP " gives the range
        // first, then 20, both with protocol 3. A backward range such as 8000:7000 is stored as it
        // was typed.
        EXPECT_EQ(Ports(list), c.records);
        for (auto *p = list; p; p = p->next) EXPECT_EQ(p->direction, 1);
        char ports[64], protocols[16];
        // Ports and protocols go into separate buffers without the slash. The writer puts the
        // lower end of a range first, so 8000:7000 becomes "7000:8000", and protocol 3 is written
        // as "tcp,udp" whatever the order in the text.
        ASSERT_EQ(service_conf_ports_to_str(list, ports, sizeof ports, protocols, sizeof protocols), 0);
        EXPECT_STREQ(ports, c.ports);
        EXPECT_STREQ(protocols, c.protocols);
        service_conf_port_list_free(list);
    }
}

TEST(ServiceConfPorts, RefusedTexts)
{
    SyslogCapture log;
    // A null logged means that the case checks only the result, the list and the error code.
    struct Case {
        const char *text, *logged;
    } cases[] = {
        {"80/icmp", "protocol format error (icmp)"},
        {"65536", "illegal ports number, port=65536"},
        {"1a", "illegal ports number, port=1a"},
        {"-1", "illegal ports number, port=-1"},
        {"80:", nullptr},
        {"/tcp", nullptr},
        {",", nullptr},
        {"", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        log.Clear();
        // Clearing the code makes sure that the value read below comes from this text and not from
        // the one before.
        VLIBCErrorStateSetCode(0);
        VEMO_SERVICE_CONF_PORT *list = nullptr;
        EXPECT_EQ(service_conf_ports_get(c.text, 0, &list), -1);
        // After a failure the caller has nothing to free.
        EXPECT_EQ(list, nullptr);
        EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
        if (c.logged) {
            EXPECT_TRUE(log.Contains(c.logged)) << log.Joined();
        }
    }
    // The list must start empty; the direction is 0 or 1.
    VEMO_SERVICE_CONF_PORT *list = nullptr;
    ASSERT_EQ(service_conf_ports_get("1", 0, &list), 0);
    // The refused call does not take over the list; it still belongs to the test and is freed at
    // the end.
    EXPECT_EQ(service_conf_ports_get("2", 0, &list), -1);
    VEMO_SERVICE_CONF_PORT *other = nullptr;
    EXPECT_EQ(service_conf_ports_get("2", 2, &other), -1);
    service_conf_port_list_free(list);
}

TEST(ServiceConfPorts, WritingRefusesMixedProtocolsAndSmallBuffers)
{
    SyslogCapture log;
    VEMO_SERVICE_CONF_PORT *tcp = nullptr, *udp = nullptr;
    ASSERT_EQ(service_conf_ports_get("80/tcp", 1, &tcp), 0);
    ASSERT_EQ(service_conf_ports_get("81/udp", 1, &udp), 0);
    // One text gives all its ports the same protocol, so a mixed list can only be made by joining
    // two lists by hand.
    tcp->next = udp;
    char ports[64], protocols[16];
    EXPECT_EQ(service_conf_ports_to_str(tcp, ports, sizeof ports, protocols, sizeof protocols), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    EXPECT_TRUE(log.Contains("Different protocol in port linked list"));
    // Unlinked before udp is freed; otherwise tcp would lead to freed memory and the last free
    // would release that record twice.
    tcp->next = nullptr;
    service_conf_port_list_free(udp);

    // "80" needs three bytes, "tcp" four.
    EXPECT_EQ(service_conf_ports_to_str(tcp, ports, 2, protocols, sizeof protocols), -1);
    // A short buffer has its own code, apart from the 0x0D00 for mixed protocols. The sizes count
    // the ending zero byte, and either buffer can be the one that is too small.
    EXPECT_EQ(VLIBCErrorStateCode(), 0xBF00);
    EXPECT_EQ(service_conf_ports_to_str(tcp, ports, 3, protocols, 3), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0xBF00);
    EXPECT_EQ(service_conf_ports_to_str(tcp, ports, 3, protocols, 4), 0);
    EXPECT_STREQ(ports, "80");
    service_conf_port_list_free(tcp);
}

TEST(ServiceConfFile, SectionsGlobalAndKeys)
{
    // Of the four service sections two are bad: one has a blank in its name, the other lacks desc.
    // They are logged and skipped, and the file still counts because good sections remain.
    WriteFile("/usr/vemo/etc/services.d/pkg.sc",
              "[global]\nversion=\"2\"\nsupport_key=\"support_pkg\"\nrun_key=\"run_pkg\"\n"
              "[web-1.x]\ntitle=\"Web\"\ndesc=\"The web app\"\ntitle_key=\" app : title_web \"\n"
              "desc_key=\"app: desc_web\"\nport_forward=\" YES \"\nsrc.ports=\"1024:2048/tcp\"\n"
              "dst.ports=\"8080,8443/tcp\"\n"
              "[bad name]\ntitle=\"x\"\ndesc=\"x\"\ndst.ports=\"1\"\n"
              "[nodesc]\ntitle=\"x\"\ndst.ports=\"2\"\n"
              "[second]\ntitle=\"S\"\ndesc=\"D\"\ntitle_key=\"nocolon\"\ndst.ports=\"9000/udp\"\n");
    SyslogCapture log;
    VEMO_SERVICE_CONF *list = nullptr;
    ASSERT_EQ(service_conf_get("/usr/vemo/etc/services.d/pkg.sc", &list), 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->next, nullptr);
    EXPECT_EQ(list->version, 2);
    EXPECT_STREQ(list->szSupportKey, "support_pkg");
    EXPECT_STREQ(list->szRunKey, "run_pkg");
    // "second" is read last and so stands first. Digits, dots and dashes are accepted in a section
    // name.
    EXPECT_EQ(SectionNames(list->pSections), (std::vector<std::string>{"second", "web-1.x"}));
    EXPECT_TRUE(
        log.Contains("Section name format error (File: /usr/vemo/etc/services.d/pkg.sc, Section Name: [bad name])"));
    EXPECT_TRUE(log.Contains("Get key \"desc\" fail! (file: /usr/vemo/etc/services.d/pkg.sc, section name: nodesc)"));

    const VEMO_SERVICE_CONF_SECTION *second = list->pSections, *web = second->next;
    // "nocolon" cannot be split, so both fields stay empty, yet the section is kept.
    EXPECT_STREQ(second->szTitleKeySec, "");
    EXPECT_STREQ(second->szTitleKey, "");
    EXPECT_EQ(second->port_forward, 0);
    EXPECT_EQ(second->pSrcPorts, nullptr);
    EXPECT_STREQ(web->szTitle, "Web");
    EXPECT_STREQ(web->szDesc, "The web app");
    EXPECT_STREQ(web->szTitleKeySec, "app");
    EXPECT_STREQ(web->szTitleKey, "title_web");
    EXPECT_STREQ(web->szDescKeySec, "app");
    // The blank after the colon in "app: desc_web" belongs to the key read back, unlike in the
    // title key above, whose blanks are trimmed.
    EXPECT_STREQ(web->szDescKey, " desc_web");
    // " YES " counts as yes: blanks and case do not matter. A section without the key gets 0, as
    // "second" shows.
    EXPECT_EQ(web->port_forward, 1);
    EXPECT_EQ(Ports(web->pSrcPorts), (std::vector<Port>{{1, 1, 1024, 2048}}));
    EXPECT_EQ(web->pSrcPorts->direction, 0);
    // The single "/tcp" after the last port applies to both ports.
    EXPECT_EQ(Ports(web->pDstPorts), (std::vector<Port>{{0, 1, 8443, 0}, {0, 1, 8080, 0}}));
    service_conf_list_free(list);
}

TEST(ServiceConfFile, FilesWithoutAGoodServiceSectionFail)
{
    SyslogCapture log;
    // A file fails as a whole once no good service section is left. src.ports may be absent, but a
    // bad value such as 99999 drops the section just as a missing dst.ports does.
    struct Case {
        const char *content, *logged;
    } cases[] = {
        {"[global]\nversion=1\n", "Only [global] section"},
        {"[global]\nversion=1\n[a b]\ntitle=x\ndesc=y\ndst.ports=1\n", "Get service section fail."},
        {"[svc]\ntitle=x\ndesc=y\n", "target: dstPort"},
        {"[svc]\ntitle=x\ndesc=y\ndst.ports=1\nsrc.ports=99999\n", "target: srcPort"},
        {"no sections here\n", "or 0 section"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.content);
        log.Clear();
        // The same path is written over in each round, so no earlier content can help a later
        // case.
        WriteFile("/tmp/one.sc", c.content);
        VEMO_SERVICE_CONF *list = nullptr;
        EXPECT_EQ(service_conf_get("/tmp/one.sc", &list), -1);
        EXPECT_EQ(list, nullptr);
        EXPECT_TRUE(log.Contains(c.logged)) << log.Joined();
    }
    // Without [global] the version is 0; [global] without "version" gives 1.
    for (auto [content, version] : {std::pair{"[svc]\ntitle=x\ndesc=y\ndst.ports=1\n", 0},
                                    std::pair{"[global]\nrun_key=r\n[svc]\ntitle=x\ndesc=y\ndst.ports=1\n", 1}}) {
        WriteFile("/tmp/one.sc", content);
        VEMO_SERVICE_CONF *list = nullptr;
        ASSERT_EQ(service_conf_get("/tmp/one.sc", &list), 0);
        EXPECT_EQ(list->version, version);
        service_conf_list_free(list);
    }
}

TEST(ServiceConfFile, EnumReadsBothDirectoriesBackwards)
{
    // Builds the smallest section that is accepted: title, desc and dst.ports.
    auto file = [](const std::string &name) { return "[" + name + "]\ntitle=t\ndesc=d\ndst.ports=1\n"; };
    WriteTree("/usr/vemo/etc/services.d", {{"b.sc", file("sys_b")}, {"a.sc", file("sys_a")}, {"bad.sc", "[global]\n"}});
    WriteTree("/usr/local/etc/services.d", {{"z.sc", file("pkg_z")}, {"m.sc", file("pkg_m")}});
    VEMO_SERVICE_CONF *list = nullptr;
    // Location 3 reads both directories. Of the five files bad.sc holds only [global] and is left
    // out, which makes 4.
    EXPECT_EQ(service_conf_enum(&list, 3), 4);
    std::vector<std::string> order;
    // pSections can be followed without a check, because a file without a good section never
    // enters the list.
    for (auto *f = list; f; f = f->next) order.push_back(f->pSections->szName);
    // The files are read as a, b, then m, z, and each goes to the head, giving z, m, b, a.
    EXPECT_EQ(order, (std::vector<std::string>{"pkg_z", "pkg_m", "sys_b", "sys_a"}));
    service_conf_list_free(list);

    // The pointer still holds the freed list, so it is set back to null before the next call.
    list = nullptr;
    EXPECT_EQ(service_conf_enum(&list, 2), 2);
    service_conf_list_free(list);
    list = nullptr;
    RemoveTree("/usr/local/etc/services.d");
    // A missing directory counts as 0 files and not as a failure; only the error code sets it
    // apart from an empty one.
    EXPECT_EQ(service_conf_enum(&list, 2), 0);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x2A00);
    EXPECT_EQ(service_conf_enum(&list, 4), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    EXPECT_EQ(service_conf_enum(nullptr, 1), -1);
}

TEST(ServiceConfCompose, CopiesAreChecked)
{
    VEMO_SERVICE_CONF_PORT *list = nullptr;
    // The fields run direction, is_range, protocol, begin, end, next. The refused cases have
    // direction 2, is_range 2, protocol 4 and a range from 200 down to 100, which the text parser
    // would have taken.
    struct Case {
        VEMO_SERVICE_CONF_PORT port;
        int result;
    } cases[] = {
        {{1, 0, 1, 80, 0, nullptr}, 0},  {{0, 1, 2, 100, 200, nullptr}, 0}, {{2, 0, 1, 80, 0, nullptr}, -1},
        {{1, 2, 1, 80, 0, nullptr}, -1}, {{1, 0, 4, 80, 0, nullptr}, -1},   {{1, 1, 3, 200, 100, nullptr}, -1},
    };
    // Unlike service_conf_ports_get, this call adds to a list that already has entries. The four
    // refused records leave it unchanged, so only the first two show up below.
    for (const Case &c : cases) EXPECT_EQ(service_compose_port_info(&c.port, &list), c.result);
    EXPECT_EQ(Ports(list), (std::vector<Port>{{1, 2, 100, 200}, {0, 1, 80, 0}}));

    VEMO_SERVICE_CONF_SECTION section = {};
    snprintf(section.szName, sizeof section.szName, "svc");
    snprintf(section.szTitle, sizeof section.szTitle, "Title");
    // The list is only lent to this record, which lives on the stack and frees nothing.
    section.pDstPorts = list;
    VEMO_SERVICE_CONF_SECTION *sections = nullptr;
    // The description is empty here and the copy is still made, although service_conf_section_set
    // refuses such a section.
    ASSERT_EQ(service_compose_section_info(&section, &sections), 0);
    // A different address with equal content proves a deep copy, which is why both lists can be
    // freed separately below.
    EXPECT_NE(sections->pDstPorts, list);
    EXPECT_EQ(Ports(sections->pDstPorts), Ports(list));
    EXPECT_STREQ(sections->szTitle, "Title");
    service_conf_section_list_free(sections);
    service_conf_port_list_free(list);
}
