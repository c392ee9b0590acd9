// tools/simbox as users run it: it makes a sandbox of its own (nested in the
// test's), builds the simulated box there and shows the update's run.
#include "private/vemo_run.h"
#include "testkit.h"

namespace {

struct SimboxRun {
    int status = -1;
    std::string out;
};

SimboxRun Simbox(const std::vector<std::string> &args)
{
    std::vector<std::string> argv = {vemo::test::SourceDir() + "/tools/simbox", vemo::test::BinaryDir()};
    argv.insert(argv.end(), args.begin(), args.end());
    SimboxRun r;
    vemo::RunOptions opt;
    opt.output = &r.out;
    opt.merge_stderr = true;
    r.status = vemo::RunCommand(argv, opt);
    return r;
}

bool Has(const SimboxRun &r, const std::string &text) { return r.out.find(text) != std::string::npos; }

}  // namespace

TEST(Simbox, ShowsAWholeUpdateOfTheBox)
{
    SimboxRun r = Simbox({});
    ASSERT_EQ(r.status, 0) << r.out;
    // The progress as it follows the progress file, then the report.
    EXPECT_TRUE(Has(r, "progress: R ")) << r.out;
    EXPECT_TRUE(Has(r, "exit code: 0 (upgrade_success)"));
    EXPECT_TRUE(Has(r, "Congratulation!! The update has been completed!!"));
    EXPECT_TRUE(Has(r, "  zImage         VOS zImage build 3800"));
    EXPECT_TRUE(Has(r, "  VemoUpgrade.tar "));
    EXPECT_TRUE(Has(r, "== system partition /dev/sda1: /.vemo/patch"));
    // Nothing of the box is left in this sandbox: it had its own.
    EXPECT_FALSE(vemo::test::Exists("/volume1/upd@te"));
}

TEST(Simbox, FailedRunsShowTheirCodeAndDiagnostics)
{
    SimboxRun r = Simbox({"--bad-checksum"});
    EXPECT_EQ(r.status, 21) << r.out;
    EXPECT_TRUE(Has(r, "exit code: 21 (error_update_unknown)"));
    EXPECT_TRUE(Has(r, "last progress line: \"P:-21:      \""));
    EXPECT_TRUE(Has(r, "== diagnostics (syslog)"));
    EXPECT_TRUE(Has(r, "failed to verify images"));

    r = Simbox({"--no-such-option"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(Has(r, "unknown option --no-such-option")) << r.out;
    r = Simbox({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(Has(r, "--volume-free SIZE")) << r.out;
    EXPECT_TRUE(Has(r, "--bad-checksum")) << r.out;
}
