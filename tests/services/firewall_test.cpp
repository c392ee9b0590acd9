// The firewall's service list (built-in rows and services.d sections), the
// port getters, the rules of one adapter, the search of a service in every
// rule file, and the reload through the start script.
#include <string>
#include <vector>

#include "testkit.h"
#include "vemo_firewall.h"
#include "vlibc_error.h"

using namespace vemo::test;

namespace {

using Strings = std::vector<std::string>;

// Copies the texts, so the result stays valid after the list is freed. A null list gives an empty
// result.
Strings Texts(const SzList *list)
{
    Strings out;
    if (list)
        for (int i = 0; i < list->nItem; i++) out.push_back(VLIBCSzListGet(list, i));
    return out;
}

// Gives the linked list an index. The pointers are borrowed and end with
// firewall_service_list_free.
std::vector<VEMO_FW_SERVICE *> Nodes(VEMO_FW_SERVICE *list)
{
    std::vector<VEMO_FW_SERVICE *> out;
    for (; list; list = list->next) out.push_back(list);
    return out;
}

// The ports a getter hands back; "unset" when it leaves no list.
Strings Got(int (*getter)(SzList **), int expected = 0)
{
    SzList *list = nullptr;
    EXPECT_EQ(getter(&list), expected);
    // The marker keeps a getter that sets no list apart from one that hands back an empty list,
    // which would give no strings at all.
    if (!list) return {"unset"};
    Strings out = Texts(list);
    VLIBCSzListFree(list);
    return out;
}

// Sets each port that has no default of its own, so that the optional services appear too and the
// list reaches its full 25 entries.
const char kFullInfo[] =
    "admin_port=\"5001\"\nsecure_admin_port=\"5002\"\nhttpport=\"8080\"\nWebDavPort=\"5005\"\n"
    "secure_WebDavPort=\"5006\"\nftpport=\"21\"\nftplowport=\"55536\"\nftphighport=\"55543\"\n";

// Writes both configuration files before each test. Tests that need other settings overwrite one
// of them as a whole, so the values here don't mix with theirs.
class Firewall : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteFile("/etc/vemoinfo.conf", kFullInfo);
        // "no" and the upper-case "YES" are read below as mysql disabled and nfs enabled, so the
        // case of the value does not matter.
        WriteFile("/etc.defaults/vemoinfo.conf", "supportmysql=\"no\"\nsupportNFS=\"YES\"\n");
    }
};

}  // namespace

// Compares the built-in services field by field. A disabled service such as mysql still has its
// entry and ports; only its enabled flag is 0.
TEST_F(Firewall, BuiltInServices)
{
    // In the protocol column 1 is TCP, 2 is UDP and 3 is both. Title and description are written
    // as section and key joined by a slash, the way the loop joins them.
    struct Row {
        const char *id;
        int enabled, forward;
        const char *title, *desc;
        int protocol;
        Strings ports;
        // clang-format off
    } rows[] = {
        {"telnet", 1, 1, "firewall/firewall_service_opt_telnet", "firewall/firewall_service_desc_telnet", 1, {"23"}},
        {"ssh", 1, 1, "firewall/firewall_service_opt_ssh", "firewall/firewall_service_desc_ssh", 1, {"22"}},
        {"vadm", 1, 1, "firewall/firewall_service_opt_vos_http", "firewall/firewall_service_desc_vos_http", 1, {"5001"}},
        {"vadm_https", 1, 1, "firewall/firewall_service_opt_vos_https", "firewall/firewall_service_desc_vos_https", 1,
         {"5002"}},
        {"mysql", 0, 0, "firewall/firewall_service_opt_mysql", "firewall/firewall_service_desc_mysql", 1, {"3306"}},
        {"netbkp", 1, 1, "firewall/firewall_service_opt_netbkp", "firewall/firewall_service_desc_netbkp", 1, {"873"}},
        {"ups_server", 1, 0, "tree/leaf_ups", "firewall/firewall_service_desc_ups", 1, {"3493"}},
        {"findhostd", 1, 0, "firewall/firewall_service_opt_findhostd", "firewall/firewall_service_desc_findhostd", 2,
         {"1234", "9997", "9998", "9999"}},
        {"http", 1, 1, "firewall/firewall_service_opt_http", "firewall/firewall_service_desc_http", 1, {"80"}},
        {"https", 1, 1, "firewall/firewall_service_opt_https", "firewall/firewall_service_desc_http", 1, {"443"}},
        {"http_extra", 1, 1, "firewall/firewall_service_opt_http_extra", "firewall/firewall_service_desc_http", 1,
         {"8080"}},
        {"webdav_http", 1, 1, "tree/leaf_webdav", "tree/leaf_webdav", 1, {"5005"}},
        {"webdavs_https", 1, 1, "firewall/firewall_service_opt_https", "tree/leaf_webdav", 1, {"5006"}},
        {"nfs", 1, 1, "tree/leaf_nfs", "firewall/firewall_service_desc_nfs", 3, {"111", "2049", "892"}},
        {"cifs", 1, 1, "firewall/firewall_service_opt_smb", "firewall/firewall_service_desc_smb", 1,
         {"137", "138", "139", "445"}},
        {"afp", 1, 1, "network/apple_subject", "firewall/firewall_service_desc_afp", 1, {"548"}},
        {"ftp", 1, 1, "tree/leaf_ftp", "firewall/firewall_service_desc_ftp", 1, {"21", "55536-55543"}},
        {"snmp", 1, 0, "tree/leaf_snmp", "firewall/firewall_service_desc_snmp", 2, {"161"}},
        {"surveillance_ipcam", 1, 0, "firewall/firewall_service_opt_upnp_msearch",
         "firewall/firewall_service_desc_upnp_msearch", 2, {"55900-55910"}},
        {"mfp", 1, 0, "firewall/firewall_service_opt_mfp", "firewall/firewall_service_desc_mfp", 1, {"3240-3259"}},
        {"iscsitrg", 1, 1, "tree/leaf_iscsitrg", "tree/leaf_iscsitrg", 1, {"3260", "3261"}},
        {"bonjour", 1, 0, "firewall/firewall_service_desc_bonjour", "firewall/firewall_service_opt_bonjour", 2,
         {"5353"}},
        {"kt22", 1, 0, "firewall/firewall_service_desc_kt22", "firewall/firewall_service_opt_kt22", 2, {"19999"}},
        {"lpr", 1, 0, "firewall/firewall_service_opt_lpr", "firewall/firewall_service_desc_lpr", 1, {"515"}},
        {"ipp", 1, 0, "firewall/firewall_service_opt_ipp", "firewall/firewall_service_desc_ipp", 1, {"631"}},
    };
    // clang-format on
    VEMO_FW_SERVICE *list = nullptr;
    ASSERT_EQ(firewall_service_enum(&list), 25);
    std::vector<VEMO_FW_SERVICE *> nodes = Nodes(list);
    ASSERT_EQ(nodes.size(), 25u);
    for (size_t i = 0; i < 25; i++) {
        const Row &row = rows[i];
        // The first row is the last node: telnet, row 0, is nodes[24], and ipp, row 24, is
        // nodes[0].
        const VEMO_FW_SERVICE *s = nodes[24 - i];  // the list runs backwards
        SCOPED_TRACE(row.id);
        EXPECT_STREQ(s->szName, row.id);
        EXPECT_EQ(s->enabled, row.enabled);
        EXPECT_EQ(s->port_forward, row.forward);
        EXPECT_EQ(std::string(s->szTitleSec) + "/" + s->szTitleKey, row.title);
        EXPECT_EQ(std::string(s->szDescSec) + "/" + s->szDescKey, row.desc);
        // A built-in service has only a section and key for its texts. The literal title and
        // description are left empty, unlike those of the sections in services.d.
        EXPECT_STREQ(s->szTitle, "");
        EXPECT_STREQ(s->szDesc, "");
        EXPECT_EQ(s->dst.protocol, row.protocol);
        EXPECT_EQ(Texts(s->dst.pPorts), row.ports);
        // Only cifs has source ports, UDP 137 beside its TCP destination ports. For the others the
        // source list must be null, not merely empty.
        if (std::string(row.id) == "cifs") {
            EXPECT_EQ(s->src.protocol, 2);
            EXPECT_EQ(Texts(s->src.pPorts), Strings{"137"});
        } else {
            EXPECT_EQ(s->src.pPorts, nullptr);
        }
    }
    // Row 22 is kt22, which is node 24 - 22 = 2. The search returns the node itself, not a copy,
    // and the next line shows that it distinguishes case.
    EXPECT_EQ(firewall_service_find("kt22", list), nodes[2]);
    EXPECT_EQ(firewall_service_find("KT22", list), nullptr);
    EXPECT_EQ(firewall_service_find(nullptr, list), nullptr);
    firewall_service_list_free(list);
    EXPECT_EQ(firewall_service_enum(nullptr), -1);
}

// Each case replaces the local settings and asks one getter. A getter without a usable setting
// either falls back to a default port, as vadm_http does with 5000, or leaves no list, as
// http_extra does.
TEST_F(Firewall, GettersFollowTheSettings)
{
    struct Case {
        const char *info;
        int (*getter)(SzList **);
        Strings ports;
        int result;
        // clang-format off
    } cases[] = {
        {"", firewall_port_get_vadm_http, {"5000"}, 0},
        {"", firewall_port_get_vadm_https, {"5000"}, 0},
        {"admin_port=\"6000\"\n", firewall_port_get_vadm_http, {"6000"}, 0},
        {"httpport=\"8080\"\naddport=\"no\"\n", firewall_port_get_http_extra, {"unset"}, 0},
        {"httpport=\"8080\"\n", firewall_port_get_http_extra, {"8080"}, 0},
        {"", firewall_port_get_http_extra, {"unset"}, 0},
        {"runWebDav=\"no\"\nWebDavPort=\"5005\"\n", firewall_port_get_webdav_http, {"unset"}, 0},
        {"WebDavPort=\"5005\"\n", firewall_port_get_webdav_http, {"5005"}, 0},
        {"runWebDavHTTPS=\"yes\"\nsecure_WebDavPort=\"5006\"\n", firewall_port_get_webdav_https, {"5006"}, 0},
        {"WebDavPort=\"12345678901234567890\"\n", firewall_port_get_webdav_http, {"unset"}, -1},
        {"ftpport=\"\"\nftplowport=\"55536\"\nftphighport=\"55543\"\n", firewall_port_get_ftp,
         {"21", "55536-55543"}, 0},
        {"ftpport=\"2121\"\nftplowport=\"0\"\nftphighport=\"55543\"\n", firewall_port_get_ftp,
         {"2121", "55536-55543"}, 0},
        {"ftplowport=\"55536\"\n", firewall_port_get_ftp, {"21"}, 0},
        {"ftpport=\"12345678901234567890\"\n", firewall_port_get_ftp, {"unset"}, 0},
        {"ftplowport=\"12345678901234567890\"\nftphighport=\"1\"\n", firewall_port_get_ftp, {"unset"}, 0},
        {"", firewall_port_get_mfp, {"3240-3259"}, 0},
        {"", firewall_port_get_ipcam, {"55900-55910"}, 0},
    };
    // clang-format on
    // The default passive range: 55536 and two ports for every 32 services.
    WriteFile("/etc.defaults/vemoinfo.conf", "maxservices=\"128\"\n");
    // With maxservices at 128 the default passive range has 128 / 32 * 2 = 8 ports, 55536 to
    // 55543. The case with a low port of 0 expects this range. With a low port but no high port
    // there is no range at all, only port 21.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.info);
        WriteFile("/etc/vemoinfo.conf", c.info);
        // A port text of twenty digits leaves no list in either getter, but the results differ:
        // webdav_http returns -1 and ftp returns 0. The return value alone does not tell whether
        // there are ports.
        EXPECT_EQ(Got(c.getter, c.result), c.ports);
    }
    EXPECT_EQ(firewall_port_range_supported(), 1);
    EXPECT_EQ(firewall_port_get_ftp(nullptr), -1);

    // A service without ports is left out of the list.
    WriteFile("/etc/vemoinfo.conf", "runWebDav=\"no\"\nWebDavPort=\"5005\"\n");
    VEMO_FW_SERVICE *list = nullptr;
    // Three of the 25 services have no ports under these settings, which leaves 22. The admin
    // service stays, because its getter falls back to 5000 when admin_port is missing.
    EXPECT_EQ(firewall_service_enum(&list), 22);  // no http_extra, webdav_http nor webdavs_https
    EXPECT_EQ(firewall_service_find("webdav_http", list), nullptr);
    EXPECT_EQ(firewall_service_find("http_extra", list), nullptr);
    EXPECT_NE(firewall_service_find("vadm", list), nullptr);
    firewall_service_list_free(list);
}

// Sections from both directories stand in front of the built-in services: alpha, beta, zeta, then
// ipp down to telnet.
TEST_F(Firewall, ServiceDefinitionsComeFirst)
{
    WriteFile("/usr/vemo/etc/services.d/a.sc",
              "[global]\nsupport_key=\"support_a\"\n"
              "[alpha]\ntitle=\"Alpha\"\ndesc=\"A\"\ntitle_key=\"pkg:t_alpha\"\ndesc_key=\"pkg:d_alpha\"\n"
              "port_forward=\"yes\"\ndst.ports=\"80,81/tcp\"\n"
              "[beta]\ntitle=\"Beta\"\ndesc=\"B\"\nsrc.ports=\"100:200/udp\"\ndst.ports=\"300:310\"\n");
    WriteFile("/usr/local/etc/services.d/z.sc", "[zeta]\ntitle=\"Z\"\ndesc=\"Z\"\ndst.ports=\"7000\"\n");
    // The [global] section of a.sc names support_a as its key, so this one "no" disables both
    // alpha and beta. z.sc names no key, and zeta stays enabled.
    WriteFile("/etc.defaults/vemoinfo.conf", "support_a=\"no\"\n");
    VEMO_FW_SERVICE *list = nullptr;
    // The local settings are still those of SetUp, so all 25 built-in services have ports; the
    // three sections make 28.
    ASSERT_EQ(firewall_service_enum(&list), 28);
    std::vector<VEMO_FW_SERVICE *> nodes = Nodes(list);
    // Last section of the last file first, then the built-ins, telnet last.
    EXPECT_STREQ(nodes[0]->szName, "alpha");
    EXPECT_STREQ(nodes[1]->szName, "beta");
    EXPECT_STREQ(nodes[2]->szName, "zeta");
    EXPECT_STREQ(nodes[3]->szName, "ipp");
    EXPECT_STREQ(nodes[27]->szName, "telnet");

    const VEMO_FW_SERVICE *alpha = nodes[0], *beta = nodes[1], *zeta = nodes[2];
    EXPECT_EQ(alpha->enabled, 0);
    EXPECT_EQ(alpha->port_forward, 1);
    EXPECT_STREQ(alpha->szTitle, "Alpha");
    // The text "pkg:t_alpha" is split at the colon into the section "pkg" and the key "t_alpha".
    EXPECT_STREQ(alpha->szTitleSec, "pkg");
    EXPECT_STREQ(alpha->szDescKey, "d_alpha");
    EXPECT_EQ(alpha->dst.protocol, 1);
    // Ports of a definition come out in reverse order: "80,81/tcp" gives 81 first.
    EXPECT_EQ(Texts(alpha->dst.pPorts), (Strings{"81", "80"}));
    EXPECT_EQ(beta->enabled, 0);
    EXPECT_EQ(beta->src.protocol, 2);
    // A range is written with a colon in the definition and comes back with a hyphen.
    EXPECT_EQ(Texts(beta->src.pPorts), Strings{"100-200"});
    // Without a "/tcp" or "/udp" ending the ports count for both protocols, which is 3.
    EXPECT_EQ(beta->dst.protocol, 3);
    EXPECT_EQ(Texts(beta->dst.pPorts), Strings{"300-310"});
    EXPECT_EQ(zeta->enabled, 1);
    EXPECT_EQ(Texts(zeta->dst.pPorts), Strings{"7000"});
    firewall_service_list_free(list);
}

TEST(FirewallPorts, ListsFromTextsAndRecords)
{
    SzList *list = nullptr;
    // Empty items between or after commas are skipped and are not an error. A text with no port at
    // all, like the first one in the loop below, does fail.
    ASSERT_EQ(firewall_port_list_parse("22,,80,", &list), 0);
    EXPECT_EQ(Texts(list), (Strings{"22", "80"}));
    VLIBCSzListFree(list);
    for (const char *bad : {"", "80,8a", "80-90", " 80"}) {
        SCOPED_TRACE(bad);
        list = nullptr;
        EXPECT_EQ(firewall_port_list_parse(bad, &list), -1);
        // A failed call must leave the pointer null. "80,8a" shows that this also holds when a
        // valid port came before the bad one.
        EXPECT_EQ(list, nullptr);
    }

    // Ports 80/tcp and 81/udp: one set, the protocol of the last port.
    VEMO_SERVICE_CONF_PORT udp = {1, 0, 2, 81, 0, nullptr};
    // The records are declared from last to first because each one points to the next: tcp, then
    // range, then udp. They live on the stack, so only the port list built from them is freed.
    VEMO_SERVICE_CONF_PORT range = {1, 1, 3, 90, 99, &udp};
    VEMO_SERVICE_CONF_PORT tcp = {1, 0, 1, 80, 0, &range};
    VEMO_FW_PORTS set = {};
    ASSERT_EQ(firewall_port_list_from_conf(&tcp, &set), 0);
    EXPECT_EQ(set.protocol, 2);
    EXPECT_EQ(Texts(set.pPorts), (Strings{"80", "90-99", "81"}));
    VLIBCSzListFree(set.pPorts);
    EXPECT_EQ(firewall_port_list_from_conf(&tcp, nullptr), -1);

    struct {
        int bits, protocol;
    } maps[] = {{1, 1}, {2, 2}, {3, 3}, {0, 0}, {4, 0}, {7, 0}};
    // Only the exact values 1, 2 and 3 are accepted. The value 7 contains both valid bits and
    // still gives 0, so the value is not masked first.
    for (auto m : maps) EXPECT_EQ(firewall_protocol_map(m.bits), m.protocol) << m.bits;
}

// Five rule sections give two rules. RULE_1 names no known service, RULE_9 has no protocol and
// RULE_x has no numeric id; each is dropped without failing the call.
TEST_F(Firewall, RulesOfOneAdapter)
{
    WriteFile("/etc/firewall/eth0.conf",
              "[ADAPTER_eth0]\npolicy=\"1\"\n"
              "[RULE_3]\nports=\"SYS:ssh,nosuch,http\"\nenabled=\"1\"\nsource=\"192.168.1.0/24\"\nprotocol=\"0\"\n"
              "allow=\"1\"\n"
              "[RULE_1]\nports=\"SYS:nosuch,other\"\nenabled=\"1\"\nsource=\"all\"\nprotocol=\"2\"\nallow=\"0\"\n"
              "[RULE_7]\nports=\"8000-8100\"\nenabled=\"0\"\nsource=\"all\"\nprotocol=\"x\"\nallow=\"0\"\n"
              "[RULE_9]\nports=\"SYS:ssh\"\nenabled=\"1\"\nsource=\"all\"\nallow=\"1\"\n"
              "[RULE_x]\nports=\"SYS:ssh\"\nenabled=\"1\"\nsource=\"all\"\nprotocol=\"1\"\nallow=\"1\"\n"
              "[OTHER]\nkey=value\n");
    SyslogCapture log;
    FW_ADAPTER_RULES *rules = nullptr;
    ASSERT_EQ(firewall_rule_get_by_adapter("/etc/firewall", "eth0", &rules), 2);
    EXPECT_STREQ(rules->szAdapter, "eth0");
    EXPECT_EQ(rules->policy, 1);
    // A copy with std::string fields, so that the comparison is by text and not by address.
    struct Rule {
        int id, enabled;
        std::string source, ports;
        int protocol, allow;
        bool operator==(const Rule &) const = default;
    };
    std::vector<Rule> got;
    for (auto *r = rules->pRules; r; r = r->next)
        got.push_back({r->id, r->enabled, r->szSource, r->szPorts, r->protocol, r->allow});
    // The rules keep the order of the file, 3 before 7. The unknown service is cut out of rule 3,
    // the protocol texts "0" and "x" both become 1, and the disabled rule 7 is still listed.
    EXPECT_EQ(got,
              (std::vector<Rule>{{3, 1, "192.168.1.0/24", "SYS:ssh,http", 1, 1}, {7, 0, "all", "8000-8100", 1, 0}}));
    EXPECT_TRUE(log.Contains("Failed to get rule field"));
    EXPECT_TRUE(log.Contains("Failed to parse id from 'RULE_x'"));
    EXPECT_TRUE(log.Contains("unknown section name=[OTHER]"));
    firewall_adapter_rules_free(rules);

    // No file: a record without rules.
    rules = nullptr;
    // A missing file is not a failure: the call returns 0 and still allocates a record, which the
    // caller has to free.
    ASSERT_EQ(firewall_rule_get_by_adapter("/etc/firewall", "eth9", &rules), 0);
    EXPECT_EQ(rules->policy, 0);
    EXPECT_EQ(rules->pRules, nullptr);
    firewall_adapter_rules_free(rules);

    // Names that would leave the directory, paths that do not fit.
    rules = nullptr;
    EXPECT_EQ(firewall_rule_get_by_adapter("/etc/firewall", "../passwd", &rules), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    // The directory with its slash (14), the name (250) and ".conf" (5) make a path of 269
    // characters.
    EXPECT_EQ(firewall_rule_get_by_adapter("/etc/firewall", std::string(250, 'e').c_str(), &rules), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0100);
    EXPECT_EQ(firewall_rule_get_by_adapter(nullptr, "eth0", &rules), -1);
    EXPECT_EQ(rules, nullptr);
}

// Only texts that start with the upper-case "SYS:" are filtered; port numbers and "sys:ssh" pass
// unchanged. Null means that services were named but none is known, whereas a bare "SYS:" is
// returned as it stands.
TEST_F(Firewall, ServiceFilterOfRulePorts)
{
    VEMO_FW_SERVICE *list = nullptr;
    ASSERT_GT(firewall_service_enum(&list), 0);
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"SYS:ssh,nosuch", "SYS:ssh"}, {"SYS:nosuch", nullptr}, {"SYS:", "SYS:"},
        {"SYS:,,ftp,,", "SYS:ftp"},    {"22,80", "22,80"},      {"sys:ssh", "sys:ssh"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in);
        char *out = firewall_rule_services_filter(c.in, list);
        if (c.out) EXPECT_STREQ(out, c.out);
        else EXPECT_EQ(out, nullptr);
        // The result is a separate string that the caller must free. For the null result free does
        // nothing.
        free(out);
    }
    firewall_service_list_free(list);

    VEMO_FW_RULES *node = nullptr;
    ASSERT_EQ(firewall_buf_rule_init(&node), 0);
    EXPECT_STREQ(node->szPorts, "");
    // The pointer must be null on entry. Refusing a pointer that is already set keeps the first
    // node, which is then freed once below.
    EXPECT_EQ(firewall_buf_rule_init(&node), -1);  // already set
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    firewall_buf_rule_free(node);
}

// The search reads the rule files in name order and stops at the first match, so a bad file
// matters only to a search that gets as far as that file.
TEST_F(Firewall, ServiceNamedInAnyRuleFile)
{
    auto rule = [](const std::string &n, const std::string &ports, int enabled) {
        return "[RULE_" + n + "]\nports=\"" + ports + "\"\nenabled=\"" + std::to_string(enabled) +
               "\"\nsource=\"all\"\nprotocol=\"1\"\nallow=\"1\"\n";
    };
    WriteFile("/etc/firewall/eth0.conf", "[ADAPTER]\npolicy=0\n" + rule("1", "SYS:http", 1));
    // ftp stands in a disabled rule and is still found: the question is whether a rule names the
    // service, not whether the rule is active. Rule 1 lists a plain port and names no service.
    WriteFile("/etc/firewall/eth1.conf", rule("1", "8000", 1) + rule("2", "SYS:ftp,ssh", 0));
    struct Case {
        const char *id;
        int result;
    } cases[] = {{"ssh", 1}, {"http", 1}, {"ftp", 1}, {"telnet", 0}, {"SSH", 0}};
    for (const Case &c : cases) EXPECT_EQ(firewall_serv_check_exist(c.id), c.result) << c.id;
    EXPECT_EQ(firewall_serv_check_exist(nullptr), -1);

    // A rule listing no service at all after "SYS:" is an error.
    WriteFile("/etc/firewall/eth2.conf", rule("1", "SYS:", 1));
    // telnet is in neither eth0 nor eth1, so the search goes on to the bad rule in eth2 and fails
    // there.
    EXPECT_EQ(firewall_serv_check_exist("telnet"), -1);
    EXPECT_EQ(firewall_serv_check_exist("http"), 1);  // eth0 is read first
    RemoveTree("/etc/firewall/eth2.conf");

    // A file without ".conf" ends the search.
    WriteFile("/etc/firewall/aaa.bak", "");
    // "aaa.bak" sorts before eth0.conf, so the search ends with an error before it reaches ssh in
    // eth1.conf.
    EXPECT_EQ(firewall_serv_check_exist("ssh"), -1);

    // An empty directory, or none at all.
    RemoveTree("/etc/firewall");
    MakeDirs("/etc/firewall");
    EXPECT_EQ(firewall_serv_check_exist("ssh"), -1);
    RemoveTree("/etc/firewall");
    EXPECT_EQ(firewall_serv_check_exist("ssh"), -1);
}

// The tool put in place of the script exits with status 3 and the reloads still return 0, so a
// caller does not learn from the result that the script failed.
TEST_F(Firewall, ReloadRunsTheStartScript)
{
    FakeToolOptions failing;
    failing.status = 3;
    FakeTool script = InstallFakeTool("/usr/vemo/etc/rc.d/S01iptables.sh", failing);
    // The switch is passed by pointer and reduced to 0 or 1 for the script: 5 arrives as "1".
    const int on[1] = {5}, off[1] = {0};
    EXPECT_EQ(firewall_rules_reload("/tmp/fw", on), 0);
    EXPECT_EQ(firewall_rules_reload("/tmp/fw", off), 0);
    EXPECT_EQ(firewall_rules_reload_default(), 0);
    // The default reload passes 0 and the directory /etc/firewall. The recorded lines show one run
    // of the script for each of the three calls.
    EXPECT_EQ(script.CommandLines(),
              (Strings{"force-reload 1 /tmp/fw", "force-reload 0 /tmp/fw", "force-reload 0 /etc/firewall"}));
    EXPECT_EQ(firewall_rules_reload(nullptr, on), -1);
    EXPECT_EQ(firewall_rules_reload("/tmp/fw", nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
}
