// The configuration migration: the runner over step tables, the reader of
// the old build's version file, the two tables of the program, and the -c
// mode run as the boot scripts run it.
#include <string.h>

#include <algorithm>
#include <set>
#include <utility>

#include "updater/migration/config_update.h"
#include "updater/migration/config_update_steps.h"
#include "updater_fixture.h"

using namespace updt_test;
using vemo::test::SyslogCapture;
using vemo::test::WriteFile;

namespace {

// ---- Runner over synthetic tables ------------------------------------------

std::vector<std::string> g_ran;

template <int N>
int Step()
{
    g_ran.push_back("s" + std::to_string(N));
    return N % 2 ? -1 : 0;  // odd steps fail
}

// Rows: {build, step, event}. Odd steps fail.
const ConfigUpdateStep kTable[] = {
    {0, Step<2>, CONFIG_UPDATE_BEFORE_SERVICE_START},    {3000, Step<4>, CONFIG_UPDATE_BEFORE_SERVICE_START},
    {2999, Step<6>, CONFIG_UPDATE_BEFORE_SERVICE_START},  // below 3000
    {3000, Step<1>, CONFIG_UPDATE_BEFORE_NETWORK_START}, {0, Step<3>, CONFIG_UPDATE_BEFORE_SERVICE_START},
    {4000, Step<8>, CONFIG_UPDATE_BEFORE_SERVICE_START}, {0, nullptr, CONFIG_UPDATE_ALL},
    {0, Step<10>, CONFIG_UPDATE_BEFORE_SERVICE_START},  // after the end row
};

}  // namespace

TEST(ConfigUpdateRunSteps, RowsChosenByBuildAndEventInTableOrder)
{
    const struct {
        unsigned build;
        ConfigUpdateEvent event;
        std::vector<std::string> ran;
        int result;
    } cases[] = {
        // An old build equal to a row's build still runs the row.
        {3000, CONFIG_UPDATE_BEFORE_SERVICE_START, {"s2", "s4", "s3", "s8"}, -1},
        {3000, CONFIG_UPDATE_ALL, {"s2", "s4", "s1", "s3", "s8"}, -1},
        {3001, CONFIG_UPDATE_BEFORE_NETWORK_START, {}, 0},
        {2000, CONFIG_UPDATE_BEFORE_NETWORK_START, {"s1"}, -1},
        {4001, CONFIG_UPDATE_BEFORE_SERVICE_START, {"s2", "s3"}, -1},
        {3000, CONFIG_UPDATE_BEFORE_RAZOR_START, {}, 0},
    };
    for (auto &c : cases) {
        g_ran.clear();
        EXPECT_EQ(ConfigUpdateRunSteps(c.build, c.event, kTable), c.result) << c.build;
        EXPECT_EQ(g_ran, c.ran) << c.build << " event " << c.event;
    }

    // Only succeeding steps: 0.
    const ConfigUpdateStep good[] = {
        {0, Step<2>, CONFIG_UPDATE_ALL}, {5, Step<4>, CONFIG_UPDATE_ALL}, {0, nullptr, CONFIG_UPDATE_ALL}};
    g_ran.clear();
    EXPECT_EQ(ConfigUpdateRunSteps(5, CONFIG_UPDATE_ALL, good), 0);
    EXPECT_EQ(g_ran, (std::vector<std::string>{"s2", "s4"}));
    EXPECT_EQ(ConfigUpdateRunSteps(5, CONFIG_UPDATE_ALL, nullptr), -1);
}

TEST(ConfigUpdateRunSteps, LogLinesNameTheRowBuildOrTheOldBuild)
{
    SyslogCapture log;
    g_ran.clear();
    ConfigUpdateRunSteps(2500, CONFIG_UPDATE_ALL, kTable);
    std::vector<std::string> expected = {
        // s2 (build 0) succeeds silently
        "update config for version: 3000",  // s4
        "update config for version: 2999",  // s6
        "update config for version: 3000",  // s1 fails
        "failed to exec 3000",
        "failed to update config for version: 2500",  // s3 (build 0) fails
        "update config for version: 4000",            // s8
    };
    EXPECT_EQ(Texts(log), expected);
}

// ---- The old build's version file --------------------------------------------

TEST(ConfigUpdateGetOrgInfo, EventNamesAndVersionNumbers)
{
    const char *file = "/tmp/old/VERSION";
    const struct {
        const char *event;
        ConfigUpdateEvent code;
    } events[] = {
        {"before_network_start", CONFIG_UPDATE_BEFORE_NETWORK_START},
        {"before_space_assemble", CONFIG_UPDATE_BEFORE_SPACE_ASSEMBLE},
        {"before_razor_start", CONFIG_UPDATE_BEFORE_RAZOR_START},
        {"before_service_start", CONFIG_UPDATE_BEFORE_SERVICE_START},
        {"all", CONFIG_UPDATE_ALL},
    };
    WriteFile(file, "buildnumber=\"3763\"\nsmallfixnumber=\"2\"\n");
    for (auto &e : events) {
        ConfigUpdateOrgInfo info = {};
        ASSERT_EQ(ConfigUpdateGetOrgInfo(file, e.event, &info), 0) << e.event;
        EXPECT_EQ(info.event, e.code);
        EXPECT_EQ(info.build, 3763);
        EXPECT_EQ(info.smallfix, 2);
    }

    // The numbers are their leading digits; no leading digit (a sign, a
    // blank) or a value above 32 bits is refused.
    const struct {
        const char *content;
        const char *event;
        int result;
        uint32_t build;
        int smallfix;
        const char *line;
    } cases[] = {
        {"buildnumber=3763\n", "all", 0, 3763, -1,
         "Original info before upgrade, vosversion: 3763, smallfixnumber: -1, event: all"},
        {"buildnumber=\"3700x\"\nsmallfixnumber=\"2a\"\n", "all", 0, 3700, 2,
         "Original info before upgrade, vosversion: 3700, smallfixnumber: 2, event: all"},
        {"buildnumber=\"3700 \"\n", "before_service_start", 0, 3700, -1, ""},
        {"buildnumber=4294967295\nsmallfixnumber=0\n", "all", 0, 4294967295u, 0,
         "Original info before upgrade, vosversion: 4294967295, smallfixnumber: 0, event: all"},
        {"buildnumber=3763\n", "ALL", -1, 0, 0, "bad parameters: ALL"},
        {"buildnumber=3763\n", "all ", -1, 0, 0, "bad parameters: all "},
        {"buildnumber=3763\n", "before_network", -1, 0, 0, "bad parameters: before_network"},
        {"buildnumber=abc\n", "all", -1, 0, 0, "bad original version number: abc, event: all"},
        {"buildnumber=0\n", "all", -1, 0, 0, "bad original version number: 0, event: all"},
        {"buildnumber=-5\n", "all", -1, 0, 0, "bad original version number: -5, event: all"},
        {"buildnumber=+5\n", "all", -1, 0, 0, "bad original version number: +5, event: all"},
        {"buildnumber=\" 3763\"\n", "all", -1, 0, 0, "bad original version number:  3763, event: all"},
        {"buildnumber=4294967296\n", "all", -1, 0, 0, "bad original version number: 4294967296, event: all"},
        {"buildnumber=3763\nsmallfixnumber=x1\n", "all", -1, 0, 0, "bad original version number: x1, event: all"},
        {"buildnumber=3763\nsmallfixnumber=-1\n", "all", -1, 0, 0, "bad original version number: -1, event: all"},
        {"majorversion=4\n", "all", -1, 0, 0, "failed to get buildnumber from /tmp/old/VERSION"},
        {"buildnumber=\"\"\n", "all", -1, 0, 0, "failed to get buildnumber from /tmp/old/VERSION"},
    };
    for (auto &c : cases) {
        WriteFile(file, c.content);
        SyslogCapture log;
        ConfigUpdateOrgInfo info = {};
        EXPECT_EQ(ConfigUpdateGetOrgInfo(file, c.event, &info), c.result) << c.content;
        if (c.result == 0) {
            EXPECT_EQ(static_cast<uint32_t>(info.build), c.build);
            EXPECT_EQ(info.smallfix, c.smallfix);
        }
        if (*c.line) {
            EXPECT_TRUE(HasText(log, c.line)) << c.content << log.Joined();
        }
    }

    SyslogCapture log;
    ConfigUpdateOrgInfo info = {};
    EXPECT_EQ(ConfigUpdateGetOrgInfo("/tmp/old/missing", "all", &info), -1);
    EXPECT_EQ(ConfigUpdateGetOrgInfo(nullptr, "all", &info), -1);
    EXPECT_EQ(ConfigUpdateGetOrgInfo(file, nullptr, &info), -1);
    EXPECT_EQ(ConfigUpdateGetOrgInfo(file, "all", nullptr), -1);
    EXPECT_TRUE(HasText(log, "failed to get buildnumber from /tmp/old/missing"));
    EXPECT_TRUE(HasText(log, "bad parameters"));
}

// ---- The two tables of the program -----------------------------------------------

TEST(ConfigUpdateTables, RowsAndEndRows)
{
    size_t build = 0, event = 0;
    while (gConfigUpdateBuildSteps[build].fn) build++;
    while (gConfigUpdateEventSteps[event].fn) event++;
    EXPECT_EQ(build, 39u);
    EXPECT_EQ(event, 9u);
    for (const ConfigUpdateStep *end : {&gConfigUpdateBuildSteps[build], &gConfigUpdateEventSteps[event]}) {
        EXPECT_EQ(end->build, 0u);
        EXPECT_EQ(end->event, CONFIG_UPDATE_ALL);
    }
    // Every event row applies to every old build.
    for (size_t i = 0; i < event; i++) EXPECT_EQ(gConfigUpdateEventSteps[i].build, 0u) << i;
    // The build column, in table order (rows 20/21 and 30/31 out of order).
    const unsigned builds[] = {0,    0,    0,    0,    2170, 2173, 2177, 2178, 2198, 2201, 2205, 2205, 2520,
                               2532, 2534, 2558, 2615, 2615, 2636, 3199, 3134, 3142, 3157, 3174, 3174, 3186,
                               3187, 3202, 3716, 3738, 3736, 3744, 3763, 3763, 3767, 3768, 3790, 3792, 3798};
    for (size_t i = 0; i < build; i++) {
        EXPECT_EQ(gConfigUpdateBuildSteps[i].build, builds[i]) << "row " << i + 1;
        // Row 30 belongs to the network start, every other row to the service start.
        EXPECT_EQ(gConfigUpdateBuildSteps[i].event,
                  i == 29 ? CONFIG_UPDATE_BEFORE_NETWORK_START : CONFIG_UPDATE_BEFORE_SERVICE_START)
            << "row " << i + 1;
    }
    const ConfigUpdateEvent events[] = {
        CONFIG_UPDATE_BEFORE_SPACE_ASSEMBLE, CONFIG_UPDATE_BEFORE_SERVICE_START, CONFIG_UPDATE_BEFORE_NETWORK_START,
        CONFIG_UPDATE_BEFORE_SPACE_ASSEMBLE, CONFIG_UPDATE_BEFORE_NETWORK_START, CONFIG_UPDATE_BEFORE_SERVICE_START,
        CONFIG_UPDATE_BEFORE_SERVICE_START,  CONFIG_UPDATE_BEFORE_SERVICE_START, CONFIG_UPDATE_BEFORE_NETWORK_START};
    for (size_t i = 0; i < event; i++) EXPECT_EQ(gConfigUpdateEventSteps[i].event, events[i]) << i;

    // The step of every row, in table order.
    // clang-format off
    const ConfigUpdateStepFn buildFns[] = {
        UpdateUnlinkManUtil, UpdateUnlinkOldPHPConf, UpdateCrondConf, UpdateTimeZone,
        UpdateServerCACert, UpdateBkpConf, UpdateApacheAltPortConf, UpdateEventPassToCrypted,
        UpdateSmbPasswd, UpdateRemovePackageRcScripts, UpdateEventPassCrypt,
        UpdateSMSPasswdCrypt, UpdateNtpToNtpd, UpdateSnmpdConf, UpdateRecycleBinConf,
        UpdateBackupMailServerConf, UpdateNtpdToNtpClient, UpdateDomainDNS, UpdateDDNSHeartbeat,
        UpdateNtpConf, UpdateSmartTasks, UpdateGuestNetConf, UpdateNsswitchConf,
        UpdatePoweroffSched, UpdateTFTPFirewallService, UpdateRemoveSmbMaxProtocol,
        UpdateBackupCrontabToSched, UpdateAllBackupSchedSetting, UpdateLogConvert,
        UpdateHostname, UpdateAutoUpdateSched, UpdateDDNSConfDNSPod, UpdateSMSRemoveOrange,
        UpdateFolderBaseMetadata, UpdateDiskWarningPercent, UpdateIPSecPath,
        UpdateOpenVPNClientConf, UpdateNFSv4Enable, UpdateDDNSPasswdCrypt};
    const ConfigUpdateStepFn eventFns[] = {
        MigrateSetConfigureToNo, MigrateNoop, MigrateCheckInfoMaxLanPort,
        MigrateCheckDomainConf, MigrateCheckPciWifi, MigrateCheckSataDeepSleep,
        MigrateRemoveSmbMaxProtocol, MigrateCheckSmbAdvConfNic, MigrateTruncateDpkgStatus};
    // clang-format on
    ASSERT_EQ(std::size(buildFns), build);
    ASSERT_EQ(std::size(eventFns), event);
    for (size_t i = 0; i < build; i++) EXPECT_EQ(gConfigUpdateBuildSteps[i].fn, buildFns[i]) << "row " << i + 1;
    for (size_t i = 0; i < event; i++) EXPECT_EQ(gConfigUpdateEventSteps[i].fn, eventFns[i]) << "row " << i + 1;
}

// ---- The -c mode of the program ------------------------------------------------------

namespace {

// A copy of a table of the program with every step replaced by a recorder
// of its row number (1 on): the rows the runner picks from the real
// build and event columns, whatever the steps do.
std::vector<int> g_rows;

template <size_t Row>
int RecordRow()
{
    g_rows.push_back(static_cast<int>(Row));
    return 0;
}

template <size_t... I>
std::vector<ConfigUpdateStep> Recording(const ConfigUpdateStep *real, std::index_sequence<I...>)
{
    std::vector<ConfigUpdateStep> table;
    ConfigUpdateStepFn recorders[] = {RecordRow<I + 1>...};
    for (size_t i = 0; i < sizeof...(I) && real[i].fn; i++)
        table.push_back({real[i].build, recorders[i], real[i].event});
    table.push_back({0, nullptr, CONFIG_UPDATE_ALL});
    return table;
}

std::vector<int> RowsRun(unsigned old, ConfigUpdateEvent event, const ConfigUpdateStep *real)
{
    std::vector<ConfigUpdateStep> table = Recording(real, std::make_index_sequence<64>());
    g_rows.clear();
    EXPECT_EQ(ConfigUpdateRunSteps(old, event, table.data()), 0);
    return g_rows;
}

// The runner's lines of a run of the given build rows: one before every row
// with a build of its own.
std::vector<std::string> RunnerLines(const std::vector<int> &buildRows)
{
    std::vector<std::string> lines;
    for (int row : buildRows) {
        unsigned b = gConfigUpdateBuildSteps[row - 1].build;
        if (b) lines.push_back("update config for version: " + std::to_string(b));
    }
    return lines;
}

std::vector<int> Range(int from, int to)
{
    std::vector<int> v;
    for (int i = from; i <= to; i++) v.push_back(i);
    return v;
}

std::vector<int> Join(std::vector<int> a, const std::vector<int> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

TEST(ConfigUpdateMode, EachEventRunsItsRowsOfBothTables)
{
    const struct {
        const char *event;
        ConfigUpdateEvent code;
        int old;
        std::vector<int> buildRows;
        std::vector<int> eventRows;
    } cases[] = {
        {"all", CONFIG_UPDATE_ALL, 3763, Join(Range(1, 4), Range(33, 39)), Range(1, 9)},
        {"all", CONFIG_UPDATE_ALL, 3800, Range(1, 4), Range(1, 9)},
        {"before_network_start", CONFIG_UPDATE_BEFORE_NETWORK_START, 3738, {30}, {3, 5, 9}},
        {"before_network_start", CONFIG_UPDATE_BEFORE_NETWORK_START, 3739, {}, {3, 5, 9}},
        {"before_space_assemble", CONFIG_UPDATE_BEFORE_SPACE_ASSEMBLE, 100, {}, {1, 4}},
        {"before_razor_start", CONFIG_UPDATE_BEFORE_RAZOR_START, 100, {}, {}},
        // Neither row 30 (another event) nor row 31 (3736, below 3738).
        {"before_service_start",
         CONFIG_UPDATE_BEFORE_SERVICE_START,
         3738,
         Join(Range(1, 4), Range(32, 39)),
         {2, 6, 7, 8}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(std::string(c.event) + " " + std::to_string(c.old));
        // The rows of both tables that the event and the old build choose.
        EXPECT_EQ(RowsRun(static_cast<unsigned>(c.old), c.code, gConfigUpdateBuildSteps), c.buildRows);
        EXPECT_EQ(RowsRun(static_cast<unsigned>(c.old), c.code, gConfigUpdateEventSteps), c.eventRows);

        // The program's -c mode: the reader's line, the runner's lines of
        // those build rows, and a failure of any step as its exit status.
        WriteFile("/tmp/old.VERSION", "buildnumber=\"" + std::to_string(c.old) + "\"\n");
        SyslogCapture log;
        RunResult r = RunUpdater({"-c", c.event, "-p", "/tmp/old.VERSION"});
        std::vector<std::string> runner;
        bool failed = false;
        for (auto &t : Texts(log)) {
            if (t.rfind("update config for version: ", 0) == 0) runner.push_back(t);
            if (t.rfind("failed to exec ", 0) == 0 || t.rfind("failed to update config for version: ", 0) == 0)
                failed = true;
        }
        EXPECT_EQ(runner, RunnerLines(c.buildRows));
        EXPECT_EQ(r.status, failed ? 255 : 0);
        if (c.buildRows.empty() && c.eventRows.empty()) {
            EXPECT_EQ(r.status, 0);
        }
        EXPECT_TRUE(HasText(log, "Original info before upgrade, vosversion: " + std::to_string(c.old) +
                                     ", smallfixnumber: -1, event: " + c.event));
        // The -c mode writes no progress beyond the start line.
        EXPECT_EQ(Progress(), "A:0:      ");
    }
}
