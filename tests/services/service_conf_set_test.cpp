// Writing one service section with its checks, router rule and restarts,
// and the snapshots taken around such a change.
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include <string>
#include <vector>

#include "testkit.h"
#include "vemo_service_conf.h"
#include "vlibc_error.h"

using namespace vemo::test;

namespace {

using Strings = std::vector<std::string>;

// Calls service_conf_section_set and the snapshot functions on files below /usr and /etc, with
// fakes in place of the router tool and two rc.d scripts. The section tests mostly begin with the
// accepted pair from TftpRequest and Section, change a few fields, make the call, then compare the
// written file, the recorded command lines, the log and the error code. The request chooses file,
// mode, steps and restarts, while the section record supplies the name and content written. Fakes
// have to be in place before the call that runs them, and a rollback needs an earlier snapshot
// made with the same selection.
constexpr char kDir[] = "/usr/vemo/etc/services.d";
constexpr char kTftpFile[] = "/usr/vemo/etc/services.d/vemo_tftpsys.sc";

// The request of the TFTP migration step.
VEMO_SERVICE_CONF_REQ TftpRequest()
{
    VEMO_SERVICE_CONF_REQ req = {};
    // With restart 1 the flags on the next line start nothing: the first test sees no script run
    // although flag 1 is set. Tests that want real restarts set this to 2.
    req.restart = 1;
    req.restart_flags = 1;
    req.mode = 1;
    // Bits add up. With 4 alone a port conflict is still refused, but neither the firewall check
    // (bit 1) nor the router rule (bit 2) takes part.
    req.op_flags = 4;
    snprintf(req.szFileName, sizeof req.szFileName, "vemo_tftpsys.sc");
    snprintf(req.szServiceName, sizeof req.szServiceName, "TFTP");
    // Location 1 places the file in /usr/vemo/etc/services.d, which is kDir; 2 would select
    // /usr/local/etc/services.d.
    req.location = 1;
    return req;
}

// The TFTP section of the migration step, its port list owned by the test.
struct Section {
    // The zeroed record starts both port pointers at null, which the constructor relies on:
    // service_conf_ports_get refuses a list that is not empty.
    VEMO_SERVICE_CONF_SECTION s = {};
    Section(const char *ports = "69/udp")
    {
        snprintf(s.szName, sizeof s.szName, "TFTP");
        snprintf(s.szTitleKeySec, sizeof s.szTitleKeySec, "firewall");
        snprintf(s.szTitleKey, sizeof s.szTitleKey, "firewall_service_opt_tftp");
        snprintf(s.szTitle, sizeof s.szTitle, "TFTP");
        snprintf(s.szDescKeySec, sizeof s.szDescKeySec, "firewall");
        snprintf(s.szDescKey, sizeof s.szDescKey, "firewall_service_desc_tftp");
        snprintf(s.szDesc, sizeof s.szDesc, "TFTP");
        s.port_forward = 1;
        // Direction 1 marks destination ports, 0 source ports. EXPECT is used because the ASSERT
        // macros return from the function, which a constructor does not allow.
        EXPECT_EQ(service_conf_ports_get(ports, 1, &s.pDstPorts), 0);
    }
    // The record owns its port lists, so hand it on by reference. A copy would hold the same
    // pointers and free them a second time.
    ~Section()
    {
        service_conf_port_list_free(s.pDstPorts);
        service_conf_port_list_free(s.pSrcPorts);
    }
};

// The non-empty lines, the first (the header) in place and the keys sorted.
Strings SortedLines(const std::string &text)
{
    // Meant for text with one section: only the first line is held in place, so a second header
    // would be sorted in among the keys.
    Strings lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        // A newline right at start means an empty line, which is skipped. For "a\n\nb" start goes
        // 0, 2, 3, 4 and the result is "a", "b"; the last line has no newline, so substr simply
        // stops at the end of the text.
        if (nl != start) lines.push_back(text.substr(start, nl - start));
        start = nl == std::string::npos ? text.size() : nl + 1;
    }
    // Without the check, begin() + 1 would step past the end of an empty vector.
    if (!lines.empty()) std::sort(lines.begin() + 1, lines.end());
    return lines;
}

// Sets just the output. A test that needs the exit code to depend on the arguments adds a shell
// body to the returned options.
FakeToolOptions Prints(const std::string &output)
{
    FakeToolOptions opt;
    opt.output = output;
    return opt;
}

// SetUp installs new fakes for each test. A test may assign router_ again to change the tool's
// answer halfway through.
class ServiceConfSet : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteFile("/etc/vemoinfo.conf", "");
        WriteFile("/etc.defaults/vemoinfo.conf", "");
        // The answer matters once bit 2 of op_flags is set: a router tool that prints nothing
        // makes the whole call fail with "get line failed".
        router_ = InstallFakeTool("/usr/vemo/sbin/vemoroutertool", Prints("OK\n"));
        iptables_ = InstallFakeTool("/usr/vemo/etc/rc.d/S01iptables.sh");
        relayd_ = InstallFakeTool("/usr/vemo/etc/rc.d/S13vemorelayd.sh");
    }
    FakeTool router_, iptables_, relayd_;
};

}  // namespace

TEST_F(ServiceConfSet, TftpSectionOfTheMigrationStep)
{
    // With the directory gone, the call has to create it as well as the file.
    RemoveTree(kDir);
    VEMO_SERVICE_CONF_REQ req = TftpRequest();
    Section tftp;
    ASSERT_EQ(service_conf_section_set(&req, &tftp.s), 0);
    // Sorting leaves the order of keys open, and value_or("") turns a missing file into an empty
    // list that fails the comparison. Each key pair is joined with a colon, port_forward 1 becomes
    // "yes", and a null source list writes no src.ports line.
    EXPECT_EQ(
        SortedLines(ReadFile(kTftpFile).value_or("")),
        (Strings{"[TFTP]", "desc=\"TFTP\"", "desc_key=\"firewall:firewall_service_desc_tftp\"", "dst.ports=\"69/udp\"",
                 "port_forward=\"yes\"", "title=\"TFTP\"", "title_key=\"firewall:firewall_service_opt_tftp\""}));
    // Nothing else ran: no router rule, no restart.
    EXPECT_TRUE(router_.Calls().empty());
    EXPECT_TRUE(iptables_.Calls().empty());
    EXPECT_TRUE(relayd_.Calls().empty());

    VEMO_SERVICE_CONF *list = nullptr;
    // Reading through the parser closes the circle: "firewall:firewall_service_desc_tftp" has to
    // come apart again into its section and key fields.
    ASSERT_EQ(service_conf_get(kTftpFile, &list), 0);
    const VEMO_SERVICE_CONF_SECTION *s = list->pSections;
    EXPECT_STREQ(s->szName, "TFTP");
    EXPECT_STREQ(s->szTitle, "TFTP");
    EXPECT_STREQ(s->szTitleKeySec, "firewall");
    EXPECT_STREQ(s->szDescKey, "firewall_service_desc_tftp");
    EXPECT_EQ(s->port_forward, 1);
    ASSERT_NE(s->pDstPorts, nullptr);
    // Protocol is 1 for tcp, 2 for udp and 3 for both.
    EXPECT_EQ(s->pDstPorts->protocol, 2);
    EXPECT_EQ(s->pDstPorts->begin, 69);
    EXPECT_EQ(s->next, nullptr);
    service_conf_list_free(list);

    // Written again (the step runs once more): the section is replaced, not doubled,
    // and its other keys and comments stay.
    WriteFile(kTftpFile, "# tftp\n[TFTP]\nextra=\"kept\"\ntitle=\"old\"\n[other]\ntitle=\"o\"\n");
    // The parser puts each port at the head of the list and the writer walks from the head, so
    // "69,4011" is written as "4011,69".
    Section changed("69,4011/udp");
    ASSERT_EQ(service_conf_section_set(&req, &changed.s), 0);
    std::string text = ReadFile(kTftpFile).value_or("");
    // rfind with position 0 can match only at the start, so this demands that the comment line
    // still stands directly above the header.
    EXPECT_EQ(text.rfind("# tftp\n[TFTP]\n", 0), 0u) << text;
    EXPECT_NE(text.find("extra=\"kept\"\n"), std::string::npos);
    EXPECT_NE(text.find("dst.ports=\"4011,69/udp\"\n"), std::string::npos);
    EXPECT_EQ(text.find("old"), std::string::npos);
    EXPECT_NE(text.find("[other]\ntitle=\"o\"\n"), std::string::npos);
}

TEST_F(ServiceConfSet, TheSectionRecordNamesTheSectionWritten)
{
    // The request names another service: its section keeps its keys, the
    // section record's own section gets only its own.
    WriteFile(kTftpFile, "[TFTP]\ntitle=\"T\"\ndesc=\"T\"\nsecret_key=\"t\"\ndst.ports=\"69/udp\"\n");
    // szServiceName stays "TFTP" here while the record's szName becomes "tftp_alt", so the two
    // names can be told apart in the result.
    VEMO_SERVICE_CONF_REQ req = TftpRequest();
    Section other("4011/udp");
    snprintf(other.s.szName, sizeof other.s.szName, "tftp_alt");
    ASSERT_EQ(service_conf_section_set(&req, &other.s), 0);
    std::string text = ReadFile(kTftpFile).value_or("");
    EXPECT_EQ(text.rfind("[TFTP]\ntitle=\"T\"\ndesc=\"T\"\nsecret_key=\"t\"\ndst.ports=\"69/udp\"\n", 0), 0u) << text;
    // The text starts with the untouched [TFTP] section, so searching from this offset leaves its
    // secret_key out of the next two checks.
    size_t alt = text.find("[tftp_alt]\n");
    ASSERT_NE(alt, std::string::npos) << text;
    EXPECT_EQ(text.find("secret_key", alt), std::string::npos) << text;
    EXPECT_NE(text.find("dst.ports=\"4011/udp\"", alt), std::string::npos) << text;
}

TEST_F(ServiceConfSet, ModesRestartsAndRouterRule)
{
    RemoveTree(kDir);
    Section tftp;
    VEMO_SERVICE_CONF_REQ req = TftpRequest();
    // Mode 2 creates the missing file empty and writes no section.
    req.mode = 2;
    ASSERT_EQ(service_conf_section_set(&req, &tftp.s), 0);
    // ReadFile returns an optional: an empty file equals std::string(), a missing file would not.
    EXPECT_EQ(ReadFile(kTftpFile), std::string());

    // Restart flags 4: nothing to restart.
    req.mode = 1;
    // Restart 2 would act on the flags at once, so it is flag 4 itself, and not the restart field,
    // that keeps the tools quiet here.
    req.restart = 2;
    req.restart_flags = 4;
    ASSERT_EQ(service_conf_section_set(&req, &tftp.s), 0);
    EXPECT_TRUE(iptables_.Calls().empty());
    EXPECT_TRUE(router_.Calls().empty());
    EXPECT_TRUE(relayd_.Calls().empty());

    // The router rule, its immediate effect, and the restarts of both flags.
    req.op_flags = 2 | 4;
    req.restart_flags = 1 | 2;
    Section ranged("69,1000:1010/udp");
    ASSERT_EQ(service_conf_section_set(&req, &ranged.s), 0);
    // The router tool gets the range with a dash instead of the colon, again with the last port
    // first. The final word follows restart: 2 gives "yes", while the same kind of request with 1
    // gives "no" in the next test.
    EXPECT_EQ(router_.CommandLines(), (Strings{"--set TFTP 1000-1010,69 udp yes", "--hup"}));
    EXPECT_EQ(iptables_.CommandLines(), (Strings{"force-reload 0 /etc/firewall"}));
    EXPECT_EQ(relayd_.CommandLines(), (Strings{"hup"}));

    // A failing restart is logged; the call still succeeds.
    router_ = InstallFakeTool("/usr/vemo/sbin/vemoroutertool", [] {
        FakeToolOptions o = Prints("OK\n");
        // Only --hup exits with 1. Adding the rule with --set still works, so the failure falls in
        // the restart that comes after it.
        o.shell = "[ \"$1\" = --hup ] && exit 1; exit 0";
        return o;
    }());
    SyslogCapture log;
    req.restart_flags = 2;
    // By the time the restart fails, the section and the rule are in place, so the caller sees 0
    // and the log is the only sign of trouble.
    EXPECT_EQ(service_conf_section_set(&req, &ranged.s), 0);
    EXPECT_TRUE(log.Contains("Restart service fail")) << log.Joined();
    // The new fake keeps its own record, so the two calls made to the earlier one do not show up
    // here.
    EXPECT_EQ(router_.CommandLines(), (Strings{"--set TFTP 1000-1010,69 udp yes", "--hup"}));

    // 0 and 32 are refused as flags. 2 is a valid flag, but the fake still exits with 1 on --hup;
    // called directly, the function reports the failure that service_conf_section_set only logs.
    EXPECT_EQ(service_conf_serv_restart(0), -1);
    EXPECT_EQ(service_conf_serv_restart(32), -1);
    EXPECT_EQ(service_conf_serv_restart(2), -1);
}

TEST_F(ServiceConfSet, LaterFailuresRemoveACreatedFile)
{
    SyslogCapture log;
    Section tftp;
    VEMO_SERVICE_CONF_REQ req = TftpRequest();
    // Bit 2 brings in the router rule, the step whose failure has to undo a file created by the
    // same call.
    req.op_flags = 2 | 4;
    req.restart_flags = 1;

    // The fake tool prints output, and logged must then appear in the log. The CRLF case shows
    // that a carriage return and further lines do not hide the limit message.
    struct Case {
        const char *what, *output, *logged;
    } cases[] = {
        {"router limit", "Exceed max router rule\n", "Exceed max router rules!"},
        {"router limit, CRLF", "Exceed max router rule\r\nmore\n", "Exceed max router rules!"},
        {"no output", "", "get line failed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The file must be missing before each round, since only a file created by the failing
        // call is removed again.
        RemoveTree(kDir);
        log.Clear();
        router_ = InstallFakeTool("/usr/vemo/sbin/vemoroutertool", Prints(c.output));
        EXPECT_EQ(service_conf_section_set(&req, &tftp.s), -1);
        EXPECT_FALSE(Exists(kTftpFile));
        EXPECT_TRUE(log.Contains(c.logged)) << log.Joined();
        // The tool was asked for the rule in each case, so the failure comes from its answer and
        // not from an earlier check. "no" goes with restart 1.
        EXPECT_EQ(router_.CommandLines(), (Strings{"--set TFTP 69 udp no"}));
    }

    // A file that was there keeps the new section (the caller restores its snapshot).
    WriteFile(kTftpFile, "[other]\ntitle=\"o\"\n");
    router_ = InstallFakeTool("/usr/vemo/sbin/vemoroutertool", Prints("Exceed max router rule\n"));
    EXPECT_EQ(service_conf_section_set(&req, &tftp.s), -1);
    EXPECT_NE(ReadFile(kTftpFile).value_or("").find("[TFTP]"), std::string::npos);

    // The firewall check fails on an empty /etc/firewall.
    RemoveTree(kDir);
    MakeDirs("/etc/firewall");
    // Bit 1 switches on the firewall check. Bit 2 is dropped because the fake router tool still
    // answers with the limit message and would fail the call for another reason.
    req.op_flags = 1 | 4;
    EXPECT_EQ(service_conf_section_set(&req, &tftp.s), -1);
    EXPECT_FALSE(Exists(kTftpFile));
    // One rule file is the only change between the failing call and the succeeding one, which ties
    // the failure to the empty directory.
    WriteFile("/etc/firewall/eth0.conf", "[RULE_1]\nports=\"SYS:ssh\"\nenabled=1\nsource=all\nprotocol=1\nallow=1\n");
    EXPECT_EQ(service_conf_section_set(&req, &tftp.s), 0);

    // A port conflict writes nothing.
    RemoveTree(kDir);
    req.op_flags = 4;
    Section ssh("22/tcp");
    EXPECT_EQ(service_conf_section_set(&req, &ssh.s), -1);
    EXPECT_TRUE(log.Contains("Port conflict with existing ports! (port: 22/tcp)"));
    // Looking for the directory and not just the file shows that the conflict is found before
    // anything is created.
    EXPECT_FALSE(Exists(kDir));
}

TEST_F(ServiceConfSet, RefusedRequestsTouchNothing)
{
    RemoveTree(kDir);
    MakeDirs(kDir);
    // This file gives ListDir a fixed answer, so both an added file and a lost one would be
    // noticed.
    WriteFile("/usr/vemo/etc/services.d/keep.sc", "[keep]\ntitle=k\ndesc=k\ndst.ports=1\n");
    // Each entry spoils an accepted request or section through a reference, so the refusal can be
    // traced to that change. A new rule needs just one more line here.
    auto cases = std::vector<std::pair<std::string, std::function<void(VEMO_SERVICE_CONF_REQ &, Section &)>>>{
        {"restart 0", [](auto &r, auto &) { r.restart = 0; }},
        {"restart flags 32", [](auto &r, auto &) { r.restart_flags = 32; }},
        {"mode 4", [](auto &r, auto &) { r.mode = 4; }},
        {"op flags 0", [](auto &r, auto &) { r.op_flags = 0; }},
        {"location 4", [](auto &r, auto &) { r.location = 4; }},
        {"empty file name", [](auto &r, auto &) { r.szFileName[0] = 0; }},
        {"empty service name", [](auto &r, auto &) { r.szServiceName[0] = 0; }},
        {"service name read as the router tool's option",
         [](auto &r, auto &) {
             // The name follows --set on the router tool's command line, and that happens only
             // with bit 2, so the case sets the bit too.
             snprintf(r.szServiceName, sizeof r.szServiceName, "--hup");
             r.op_flags = 0x2;
         }},
        {"file with '/'", [](auto &r, auto &) { snprintf(r.szFileName, sizeof r.szFileName, "../../x.sc"); }},
        {"file '.'", [](auto &r, auto &) { snprintf(r.szFileName, sizeof r.szFileName, "."); }},
        {"file '..'", [](auto &r, auto &) { snprintf(r.szFileName, sizeof r.szFileName, ".."); }},
        {"section with ']'", [](auto &, auto &s) { snprintf(s.s.szName, sizeof s.s.szName, "a]\n[b"); }},
        {"section with blank", [](auto &, auto &s) { snprintf(s.s.szName, sizeof s.s.szName, "a b"); }},
        {"empty title", [](auto &, auto &s) { s.s.szTitle[0] = 0; }},
        {"empty desc", [](auto &, auto &s) { s.s.szDesc[0] = 0; }},
        {"title with LF", [](auto &, auto &s) { snprintf(s.s.szTitle, sizeof s.s.szTitle, "a\nport_forward=yes"); }},
        {"desc with CR", [](auto &, auto &s) { snprintf(s.s.szDesc, sizeof s.s.szDesc, "a\rb"); }},
        {"title key with LF", [](auto &, auto &s) { snprintf(s.s.szTitleKey, sizeof s.s.szTitleKey, "k\nx=1"); }},
        {"desc key section with LF",
         [](auto &, auto &s) { snprintf(s.s.szDescKeySec, sizeof s.s.szDescKeySec, "s\n[x]"); }},
        {"no destination", [](auto &, auto &s) {
             // The list is freed before the pointer is cleared, or it would leak. Clearing it
             // keeps the destructor from freeing it again.
             service_conf_port_list_free(s.s.pDstPorts);
             s.s.pDstPorts = nullptr;
         }},
    };
    for (auto &[what, change] : cases) {
        SCOPED_TRACE(what);
        VEMO_SERVICE_CONF_REQ req = TftpRequest();
        Section tftp;
        change(req, tftp);
        // Cleared in every round, so that the code checked below was set by this call and not left
        // by the previous case.
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(service_conf_section_set(&req, &tftp.s), -1);
        EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
        EXPECT_EQ(ListDir(kDir), Strings{"keep.sc"});
        // From services.d, "../../x.sc" climbs two levels and would land at /usr/vemo/x.sc.
        EXPECT_FALSE(Exists("/usr/vemo/x.sc"));
        EXPECT_TRUE(router_.Calls().empty());
    }
    // A '"' inside a value is allowed and reads back.
    VEMO_SERVICE_CONF_REQ req = TftpRequest();
    Section quoted;
    // The file puts values between quotes, so writer and parser have to agree on where a value
    // with inner quotes ends.
    snprintf(quoted.s.szDesc, sizeof quoted.s.szDesc, "say \"hi\"");
    ASSERT_EQ(service_conf_section_set(&req, &quoted.s), 0);
    VEMO_SERVICE_CONF_SECTION *back = nullptr;
    // The result is a section list without a file record around it, hence
    // service_conf_section_list_free below.
    ASSERT_EQ(service_conf_section_get(kTftpFile, "TFTP", &back), 0);
    EXPECT_STREQ(back->szDesc, "say \"hi\"");
    service_conf_section_list_free(back);
    EXPECT_EQ(service_conf_section_set(nullptr, &quoted.s), -1);
    EXPECT_EQ(service_conf_section_set(&req, nullptr), -1);
}

TEST(ServiceConfSnapshot, RollbackRestoresAndDiscardRemoves)
{
    // A copy is named after its source plus ".tmp." and the process id, so snapshot, rollback and
    // discard have to run in the same process.
    const std::string pid = std::to_string(getpid());
    WriteTree("/usr/vemo/etc/services.d", {{"a.sc", "[a]\ntitle=a\n"}, {"sub/b.sc", "[b]\n"}});
    WriteTree("/etc/firewall", {{"eth0.conf", "[ADAPTER]\npolicy=1\n"}});
    WriteFile("/etc/portforward/rule.conf", "[r]\ns_port=1\n");
    VEMO_SERVICE_CONF_REQ req = {};
    // Bit 1 selects /etc/firewall, bit 2 the port forward rule file and bit 4 the services
    // directory, with location saying which one.
    req.op_flags = 1 | 2 | 4;
    req.location = 1;
    ASSERT_EQ(service_conf_snapshot(&req), 0);
    // A file one level down shows that subdirectories are copied too.
    EXPECT_TRUE(Exists("/usr/vemo/etc/services.d.tmp." + pid + "/sub/b.sc"));
    EXPECT_TRUE(Exists("/etc/firewall.tmp." + pid + "/eth0.conf"));
    EXPECT_EQ(ReadFile("/etc/portforward/rule.conf.tmp." + pid), "[r]\ns_port=1\n");

    // Change everything, then roll back.
    WriteFile("/usr/vemo/etc/services.d/a.sc", "changed");
    // The changes cover an added file, an altered one and a removed subdirectory. Copying the
    // snapshot over the directory would leave new.sc behind, so the rollback has to replace the
    // directory as a whole.
    WriteFile("/usr/vemo/etc/services.d/new.sc", "new");
    RemoveTree("/usr/vemo/etc/services.d/sub");
    WriteFile("/etc/firewall/eth1.conf", "x");
    WriteFile("/etc/portforward/rule.conf", "changed");
    ASSERT_EQ(service_conf_rollback(&req), 0);
    EXPECT_EQ(ListDir("/usr/vemo/etc/services.d"), (Strings{"a.sc", "sub"}));
    EXPECT_EQ(ReadFile("/usr/vemo/etc/services.d/a.sc"), "[a]\ntitle=a\n");
    EXPECT_EQ(ReadFile("/usr/vemo/etc/services.d/sub/b.sc"), "[b]\n");
    EXPECT_EQ(ListDir("/etc/firewall"), Strings{"eth0.conf"});
    EXPECT_EQ(ReadFile("/etc/portforward/rule.conf"), "[r]\ns_port=1\n");
    EXPECT_FALSE(Exists("/etc/portforward/rule.conf.tmp." + pid));
    // With services.d as the only entry, the rollback has used up its copy.
    EXPECT_EQ(ListDir("/usr/vemo/etc"), Strings{"services.d"});

    // Snapshot again and discard: no copy is left, the originals stay.
    ASSERT_EQ(service_conf_snapshot(&req), 0);
    ASSERT_EQ(service_conf_snapshot_discard(&req), 0);
    EXPECT_EQ(ListDir("/usr/vemo/etc"), Strings{"services.d"});
    EXPECT_EQ(ListDir("/etc/firewall"), Strings{"eth0.conf"});
    EXPECT_EQ(ListDir("/etc/portforward"), Strings{"rule.conf"});
    // Nothing left to roll back.
    EXPECT_EQ(service_conf_rollback(&req), -1);
}

TEST(ServiceConfSnapshot, WhatARequestSelects)
{
    const std::string pid = std::to_string(getpid());
    WriteTree("/usr/vemo/etc/services.d", {{"a.sc", "a"}});
    WriteTree("/usr/local/etc/services.d", {{"b.sc", "b"}});
    VEMO_SERVICE_CONF_REQ req = {};
    // Location 3 copies neither directory.
    req.op_flags = 4;
    req.location = 3;
    ASSERT_EQ(service_conf_snapshot(&req), 0);
    // The call returned 0 all the same, so success does not prove that a copy exists.
    EXPECT_FALSE(Exists("/usr/vemo/etc/services.d.tmp." + pid + "/a.sc"));
    EXPECT_FALSE(Exists("/usr/local/etc/services.d.tmp." + pid + "/b.sc"));
    req.location = 2;
    ASSERT_EQ(service_conf_snapshot(&req), 0);
    EXPECT_EQ(ReadFile("/usr/local/etc/services.d.tmp." + pid + "/b.sc"), "b");
    ASSERT_EQ(service_conf_snapshot_discard(&req), 0);

    // Refused requests.
    for (auto [flags, location] : {std::pair{0, 1}, std::pair{16, 1}, std::pair{4, 0}, std::pair{4, 4}}) {
        // Flags 0 select nothing and 16 is no accepted bit; locations 0 and 4 lie just outside the
        // range 1 to 3.
        req.op_flags = flags;
        req.location = location;
        EXPECT_EQ(service_conf_snapshot(&req), -1) << flags << "/" << location;
        EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    }
    EXPECT_EQ(service_conf_snapshot(nullptr), -1);

    // A missing source fails the snapshot and leaves no copy behind.
    RemoveTree("/etc/portforward");
    // The services directory exists and the port forward directory does not, so one half of the
    // request can be copied and must be cleaned up when the other half fails.
    req.op_flags = 4 | 2;
    req.location = 1;
    EXPECT_EQ(service_conf_snapshot(&req), -1);
    // This differs from the 0x0D00 of a refused request, so a caller can tell the two failures
    // apart.
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0600);
    EXPECT_FALSE(Exists("/usr/vemo/etc/services.d.tmp." + pid + "/a.sc"));
}
