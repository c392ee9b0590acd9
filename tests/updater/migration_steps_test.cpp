// The migration steps on fixture trees. Every folder of migration_cases/ is
// one case:
//   before/  files laid over / before the run (a root-relative tree)
//   after/   the files as they must be afterwards
//   case     what to run and what to expect, one directive a line:
//     step <name>               run one migration step
//     run <event> <old build>   run "updater -c <event> -p <version file>"
//     result <n>                the step's result (default 0)
//     exit <n>|auto             the updater's exit status; auto: 255 when a
//                               step failure was logged, else 0
//     versions <b> ...          the exact "update config for version" lines
//     log <text>                a log line (without its "file:line " lead);
//                               the lines must come in this order
//     nolog <text>              a text no log line may hold
//     gone <path>               a path that must not exist afterwards
//     absent <path>             a path removed before the run
//     sections <path>           compare this after/ file as [section] file
//                               whose pairs may come in any order
//     fake <path> <status>      a recording fake tool at that path
//     argv <path> <args>        a call of that fake (arguments joined by
//                               blanks), in call order; a fake without
//                               argv lines must not be called
// A file text "@crypt:TEXT@" stands for the stored scrambled form of TEXT.
// Every case runs twice: the second run must leave every file it can see
// (the fixture paths and the folders holding them) byte for byte as the
// first run left it, and give the same result.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "updater/migration/config_update.h"
#include "updater/migration/config_update_steps.h"
#include "updater_fixture.h"
#include "vlibc_encoding.h"

namespace fs = std::filesystem;
using namespace updt_test;
using vemo::test::SyslogCapture;

namespace {

[[maybe_unused]] const auto *g_env = ::testing::AddGlobalTestEnvironment(new vemo::test::ShippedConfigEnvironment);

// clang-format off
const std::map<std::string, ConfigUpdateStepFn> kSteps = {
#define STEP(n) {#n, n}
    STEP(MigrateSetConfigureToNo), STEP(MigrateNoop), STEP(MigrateCheckInfoMaxLanPort),
    STEP(MigrateCheckDomainConf), STEP(MigrateCheckPciWifi), STEP(MigrateCheckSataDeepSleep),
    STEP(MigrateRemoveSmbMaxProtocol), STEP(MigrateCheckSmbAdvConfNic), STEP(MigrateTruncateDpkgStatus),
    STEP(UpdateUnlinkManUtil), STEP(UpdateUnlinkOldPHPConf), STEP(UpdateCrondConf), STEP(UpdateTimeZone),
    STEP(UpdateServerCACert), STEP(UpdateBkpConf), STEP(UpdateApacheAltPortConf), STEP(UpdateEventPassToCrypted),
    STEP(UpdateSmbPasswd), STEP(UpdateRemovePackageRcScripts), STEP(UpdateEventPassCrypt),
    STEP(UpdateSMSPasswdCrypt), STEP(UpdateNtpToNtpd), STEP(UpdateSnmpdConf), STEP(UpdateRecycleBinConf),
    STEP(UpdateBackupMailServerConf), STEP(UpdateNtpdToNtpClient), STEP(UpdateDomainDNS),
    STEP(UpdateDDNSHeartbeat), STEP(UpdateNtpConf), STEP(UpdateSmartTasks), STEP(UpdateGuestNetConf),
    STEP(UpdateNsswitchConf), STEP(UpdatePoweroffSched), STEP(UpdateTFTPFirewallService),
    STEP(UpdateRemoveSmbMaxProtocol), STEP(UpdateBackupCrontabToSched), STEP(UpdateAllBackupSchedSetting),
    STEP(UpdateLogConvert), STEP(UpdateHostname), STEP(UpdateAutoUpdateSched), STEP(UpdateDDNSConfDNSPod),
    STEP(UpdateSMSRemoveOrange), STEP(UpdateFolderBaseMetadata), STEP(UpdateDiskWarningPercent),
    STEP(UpdateIPSecPath), STEP(UpdateOpenVPNClientConf), STEP(UpdateNFSv4Enable), STEP(UpdateDDNSPasswdCrypt),
#undef STEP
};
// clang-format on

std::string CasesDir() { return vemo::test::SourceDir() + "/tests/updater/migration_cases"; }

std::vector<std::string> CaseNames()
{
    std::vector<std::string> names;
    std::error_code ec;
    for (auto &e : fs::directory_iterator(CasesDir(), ec))
        if (e.is_directory()) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct Case {
    std::string step;
    std::string event;
    int old = 0;
    int result = 0;
    bool autoExit = false;
    bool hasVersions = false;
    std::vector<std::string> versions;
    std::vector<std::string> logs;
    std::vector<std::string> nologs;
    std::vector<std::string> gone;
    std::vector<std::string> absent;
    std::set<std::string> sections;
    std::vector<std::pair<std::string, int>> fakes;
    std::map<std::string, std::vector<std::string>> argv;
};

Case ReadCase(const std::string &dir)
{
    Case c;
    std::ifstream in(dir + "/case");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        size_t sp = line.find(' ');
        std::string word = line.substr(0, sp), rest = sp == std::string::npos ? "" : line.substr(sp + 1);
        std::istringstream args(rest);
        if (word == "step") c.step = rest;
        else if (word == "run") args >> c.event >> c.old;
        else if (word == "result") c.result = std::stoi(rest);
        else if (word == "exit") {
            if (rest == "auto") c.autoExit = true;
            else c.result = std::stoi(rest);
        } else if (word == "versions") {
            c.hasVersions = true;
            for (std::string v; args >> v;) c.versions.push_back("update config for version: " + v);
        } else if (word == "log") c.logs.push_back(rest);
        else if (word == "nolog") c.nologs.push_back(rest);
        else if (word == "gone") c.gone.push_back(rest);
        else if (word == "absent") c.absent.push_back(rest);
        else if (word == "sections") c.sections.insert(rest);
        else if (word == "fake") {
            std::string path;
            int status = 0;
            args >> path >> status;
            c.fakes.push_back({path, status});
        } else if (word == "argv") {
            size_t at = rest.find(' ');
            c.argv[rest.substr(0, at)].push_back(at == std::string::npos ? "" : rest.substr(at + 1));
        } else ADD_FAILURE() << "unknown directive: " << line;
    }
    EXPECT_TRUE(c.step.empty() != c.event.empty()) << dir << ": one of step and run";
    return c;
}

// Expands "@crypt:TEXT@" to the scrambled form of TEXT.
std::string Expand(std::string text)
{
    for (size_t at = text.find("@crypt:"); at != std::string::npos; at = text.find("@crypt:", at)) {
        size_t end = text.find('@', at + 7);
        if (end == std::string::npos) break;
        std::string plain = text.substr(at + 7, end - at - 7);
        std::vector<char> out((plain.size() + 2) / 3 * 4 + 1);
        EXPECT_TRUE(VLIBCryptSzEncrypt(plain.c_str(), out.data(), out.size()));
        text.replace(at, end + 1 - at, out.data());
    }
    return text;
}

// Root-relative paths of the regular files below dir ("/etc/x").
std::vector<std::string> TreeFiles(const std::string &dir)
{
    std::vector<std::string> files;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return files;
    for (auto &e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) files.push_back("/" + fs::relative(e.path(), dir).string());
    std::sort(files.begin(), files.end());
    return files;
}

std::string Content(const std::string &path) { return ReadFile(path).value_or("<missing>"); }

// A [section] file as its sections in file order, each with its pair lines
// sorted (trimmed of blanks).
std::vector<std::pair<std::string, std::multiset<std::string>>> Sections(const std::string &text)
{
    std::vector<std::pair<std::string, std::multiset<std::string>>> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        size_t b = line.find_first_not_of(" \t\r"), e = line.find_last_not_of(" \t\r");
        if (b == std::string::npos) continue;
        line = line.substr(b, e - b + 1);
        if (line[0] == '[') out.push_back({line, {}});
        else if (out.empty()) out.push_back({"", {line}});
        else out.back().second.insert(line);
    }
    return out;
}

// Everything of the tree a run may touch: every fixture path's folder and
// the folders above it (their entries with their types and the content of
// their regular files), below the real root and apart from /tmp, /dev,
// /proc and /sys, which belong to the test itself.
std::map<std::string, std::string> Snapshot(const std::set<std::string> &paths)
{
    std::set<std::string> dirs;
    for (const auto &p : paths)
        for (fs::path d = fs::path(p).parent_path(); d != "/" && !d.empty(); d = d.parent_path())
            dirs.insert(d.string());
    std::map<std::string, std::string> snap;
    for (const auto &d : dirs) {
        if (d == "/tmp" || d.starts_with("/tmp/") || d == "/dev" || d == "/proc" || d == "/sys") continue;
        std::error_code ec;
        for (auto &e : fs::directory_iterator(d, ec)) {
            std::string p = e.path().string();
            struct stat st;
            if (lstat(p.c_str(), &st) != 0) continue;
            std::string v = "mode " + std::to_string(st.st_mode);
            if (S_ISREG(st.st_mode) && st.st_size < (8 << 20)) v += "\n" + Content(p);
            snap[p] = v;
        }
        if (ec) snap[d] = "<no folder>";
    }
    return snap;
}

class MigrationCase : public ::testing::TestWithParam<std::string> {};

// One run; the result of the step or the exit status of the updater.
int RunOnce(const Case &c, SyslogCapture &log)
{
    log.Clear();
    if (!c.step.empty()) {
        auto it = kSteps.find(c.step);
        if (it == kSteps.end()) {
            ADD_FAILURE() << "no step " << c.step;
            return -9999;
        }
        return it->second();
    }
    WriteFile("/tmp/old.VERSION", "buildnumber=\"" + std::to_string(c.old) + "\"\n");
    return RunUpdater({"-c", c.event, "-p", "/tmp/old.VERSION"}).status;
}

}  // namespace

TEST_P(MigrationCase, BeforeToAfterAndAgain)
{
    const std::string dir = CasesDir() + "/" + GetParam();
    const Case c = ReadCase(dir);
    const std::vector<std::string> before = TreeFiles(dir + "/before"), after = TreeFiles(dir + "/after");
    for (const auto &a : c.absent) vemo::test::RemoveTree(a);
    for (const auto &f : before) {
        auto text = ReadFile(dir + "/before" + f);
        struct stat st;
        ASSERT_EQ(stat((dir + "/before" + f).c_str(), &st), 0);
        WriteFile(f, Expand(text.value_or("")), st.st_mode & 07777);
    }
    std::map<std::string, vemo::test::FakeTool> fakes;
    for (auto &[path, status] : c.fakes) {
        vemo::test::FakeToolOptions opt;
        opt.status = status;
        fakes[path] = vemo::test::InstallFakeTool(path, opt);
    }

    SyslogCapture log;
    const int first = RunOnce(c, log);
    const std::vector<std::string> lines = Texts(log);
    const std::string joined = log.Joined();

    bool stepFailed = false;
    std::vector<std::string> versions;
    for (auto &t : lines) {
        if (t.starts_with("update config for version: ")) versions.push_back(t);
        if (t.starts_with("failed to exec ") || t.starts_with("failed to update config for version: "))
            stepFailed = true;
    }
    EXPECT_EQ(first, c.autoExit ? (stepFailed ? 255 : 0) : c.result) << joined;
    if (c.hasVersions) {
        EXPECT_EQ(versions, c.versions);
    }
    size_t at = 0;
    for (const auto &want : c.logs) {
        while (at < lines.size() && lines[at] != want) at++;
        EXPECT_LT(at, lines.size()) << "missing or out of order: \"" << want << "\"\n" << joined;
        if (at < lines.size()) at++;
    }
    for (const auto &bad : c.nologs) EXPECT_FALSE(log.Contains(bad)) << bad << "\n" << joined;
    for (auto &[path, calls] : c.argv) EXPECT_TRUE(fakes.count(path)) << "argv of no fake: " << path;
    for (auto &[path, fake] : fakes) {
        auto it = c.argv.find(path);
        EXPECT_EQ(fake.CommandLines(), it == c.argv.end() ? std::vector<std::string>{} : it->second) << path;
    }

    // The expected files, the untouched ones and the removed ones.
    std::set<std::string> named(after.begin(), after.end());
    for (const auto &f : after) {
        std::string want = Expand(ReadFile(dir + "/after" + f).value_or(""));
        if (c.sections.count(f)) EXPECT_EQ(Sections(Content(f)), Sections(want)) << f << "\n" << Content(f);
        else EXPECT_EQ(Content(f), want) << f;
    }
    auto isGone = [&c](const std::string &f) {
        for (const auto &g : c.gone)
            if (f == g || f.starts_with(g + "/")) return true;
        return false;
    };
    for (const auto &f : before) {
        if (named.count(f) || isGone(f)) continue;
        EXPECT_EQ(Content(f), Expand(ReadFile(dir + "/before" + f).value_or(""))) << f << " changed";
    }
    for (const auto &g : c.gone) {
        struct stat st;
        EXPECT_NE(lstat(g.c_str(), &st), 0) << g << " is still there";
    }

    // The second run of the same upgrade changes nothing.
    std::set<std::string> paths(before.begin(), before.end());
    paths.insert(after.begin(), after.end());
    paths.insert(c.gone.begin(), c.gone.end());
    const auto once = Snapshot(paths);
    for (auto &[path, fake] : fakes) fake.Clear();
    const int second = RunOnce(c, log);
    EXPECT_EQ(second, first) << "second run\n" << log.Joined();
    const auto twice = Snapshot(paths);
    for (auto &[p, v] : once) {
        auto it = twice.find(p);
        if (it == twice.end()) {
            ADD_FAILURE() << p << " gone after the second run";
        } else {
            EXPECT_EQ(it->second, v) << p << " changed by the second run";
        }
    }
    for (auto &[p, v] : twice)
        if (!once.count(p)) ADD_FAILURE() << p << " made by the second run";
}

INSTANTIATE_TEST_SUITE_P(Cases, MigrationCase, ::testing::ValuesIn(CaseNames()),
                         [](const ::testing::TestParamInfo<std::string> &i) { return i.param; });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(MigrationCase);

// A power cut keeps only what was synced: the steps that put a file in
// place by a rename of their own sync it before the rename and its folder
// after it. The steps run in this program again under strace (and check
// their own results there).
TEST(MigrationSync, OwnRenamesSyncTheFileAndItsFolder)
{
    const std::string smbpasswd = "/usr/vemo/etc/private/smbpasswd";
    const std::string kept = "/usr/vemo/etc/packages/MailServer/OldConf";
    if (getenv("VEMO_MIGRATION_TRACED")) {
        EXPECT_EQ(UpdateSmbPasswd(), 0);
        EXPECT_EQ(UpdateBackupMailServerConf(), 0);
        return;
    }
    WriteFile(smbpasswd, "nobody:99:XX:YY:[U ]:LCT-0:\nann:1026:XX:YY:[U ]:LCT-0:\n", 0600);
    WriteFile("/usr/vemo/mailhall/etc/aliases", "postmaster: root\n");
    vemo::test::RemoveTree(kept);
    std::string why;
    const std::string trace =
        vemo::test::TraceSelf("MigrationSync.OwnRenamesSyncTheFileAndItsFolder", "VEMO_MIGRATION_TRACED", &why);
    ASSERT_FALSE(trace.empty()) << why;
    EXPECT_TRUE(vemo::test::RenameSynced(trace, smbpasswd, "/usr/vemo/etc/private", &why)) << why << "\n" << trace;
    EXPECT_TRUE(vemo::test::RenameSynced(trace, kept + "/aliases", kept, &why)) << why << "\n" << trace;
}
