// A plain update of the simulated box from an old build: after the install
// the configuration migration runs every row of the build table, and the
// steps that fail (on a box without their settings) are only logged.
#include <sstream>
#include <string>
#include <vector>

#include "private/vemo_run.h"
#include "testkit.h"
#include "updater/migration/config_update.h"

TEST(OldBuildUpdate, EveryBuildRowRunsAndTheUpdateSucceeds)
{
    std::vector<std::string> argv = {vemo::test::SourceDir() + "/tools/simbox",
                                     vemo::test::BinaryDir(),
                                     "--system-build",
                                     "2000",
                                     "--quiet",
                                     "--syslog"};
    std::string out;
    vemo::RunOptions opt;
    opt.output = &out;
    opt.merge_stderr = true;
    ASSERT_EQ(vemo::RunCommand(argv, opt), 0) << out;
    EXPECT_NE(out.find("exit code: 0 (upgrade_success)"), std::string::npos) << out;

    // The runner's line of every row that has a build of its own, in table
    // order.
    std::vector<std::string> want, got;
    for (const ConfigUpdateStep *row = gConfigUpdateBuildSteps; row->fn; row++)
        if (row->build) want.push_back("update config for version: " + std::to_string(row->build));
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        size_t at = line.find("update config for version: ");
        if (at != std::string::npos && line.find("failed to update config") == std::string::npos)
            got.push_back(line.substr(at));
    }
    EXPECT_EQ(got, want) << out;
    // Steps that ran for real on the box's files.
    EXPECT_NE(out.find("UpdateCrondConf"), std::string::npos);
    EXPECT_NE(out.find("updater: UpdateNtpToNtpd, err=0"), std::string::npos);
    // A failed step is logged and does not fail the update.
    EXPECT_NE(out.find("faile to do config update"), std::string::npos);
}
