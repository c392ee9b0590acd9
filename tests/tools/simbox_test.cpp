// tools/simbox as users run it: it makes a sandbox of its own (nested in the
// test's), builds the simulated box there and shows the update's run.
#include <regex>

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
    // After the update log: the migration's rows from the runner's lines,
    // then the configuration files the update changed, one line each.
    const size_t log = r.out.find("== update log"), rows = r.out.find("== configuration migration"),
                 files = r.out.find("== configuration files the update changed\n"), boot = r.out.find("== boot device");
    EXPECT_TRUE(log < rows && rows < files && files < boot) << r.out;
    EXPECT_TRUE(Has(r,
                    "  old build 3700, small fix -1, event all\n"
                    "  rows for every old build: none failed\n"
                    "  rows for old builds up to theirs: 11 run (3716 3738 3736 3744 3763 3763 3767 3768 3790 "
                    "3792 3798), none failed\n"
                    "  every row succeeded\n"))
        << r.out;
    for (const char *line :
         {R"(  /etc/ddns.conf +\+4 -4 lines\n)", R"(  /etc/hostname +new, 1 line\n)",
          R"(  /var/log/vemosys.log +removed\n)", R"(  /var/log/vemolog/vemosys.log +new, 3 lines\n)",
          R"(  /volume1/backup/task1/photo/2012/.MetaUpdate +new, empty\n)"})
        EXPECT_TRUE(std::regex_search(r.out.substr(files, boot - files), std::regex(line))) << line;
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
    // The old images came back before the migration: nothing changed.
    EXPECT_TRUE(Has(r, "== configuration migration (the runner's lines in the syslog)\n  not run\n"));
    EXPECT_TRUE(Has(r, "== configuration files the update changed\n  (none)\n"));

    r = Simbox({"--no-such-option"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(Has(r, "unknown option --no-such-option")) << r.out;
    r = Simbox({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(Has(r, "--volume-free SIZE")) << r.out;
    EXPECT_TRUE(Has(r, "--bad-checksum")) << r.out;
    EXPECT_TRUE(Has(r, "--space-life")) << r.out;
}

namespace {

// The number of times `text` occurs in the run's output.
size_t Count(const SimboxRun &r, const std::string &text)
{
    size_t n = 0;
    for (size_t at = r.out.find(text); at != std::string::npos; at = r.out.find(text, at + text.size())) ++n;
    return n;
}

}  // namespace

TEST(Simbox, TakesOneSpaceThroughItsLife)
{
    SimboxRun r = Simbox({"--space-life"});
    ASSERT_EQ(r.status, 0) << r.out;
    // Each step's outcome, in order, as space_info_enum and the md records
    // show it.
    // clang-format off
    const std::vector<std::string> steps = {
        "== made: a VHR volume on /dev/sdb and /dev/sdc",
        "  /dev/vg1/lv: /volume1, volume, VHR, sound, redundancy 1",
        "    /dev/md2: RAID 1, normal, 2 device(s), 2 active",
        "== made: ok",
        "== degraded: /dev/sdc5 fails in /dev/md2",
        "  /dev/vg1/lv: /volume1, volume, VHR, degraded, redundancy 1",
        "    /dev/md2: RAID 1, degraded, 2 device(s), 1 active",
        "     Array State : A. ",
        "== degraded: ok (degraded)",
        "== repaired: /dev/sdd rebuilds the mirror",
        "  progress: step 4: /dev/md2",
        "    /dev/md2: RAID 1, normal, 2 device(s), 2 active",
        "      /dev/sdd5 slot 1: in sync",
        "-- space super block of /dev/sdd: volume /volume1, VG /dev/vg1, 1 PV(s), RAID ",
        "== repaired: ok (sound)",
        "== grown: /dev/sde joins the space",
        "    /dev/md2: RAID 5, normal, 3 device(s), 3 active",
        "       Raid Level : raid5",
        "-- space super block of /dev/sde: volume /volume1, VG /dev/vg1, 1 PV(s), RAID ",
        "== grown: ok (RAID 5 of 3 devices",
        "== deleted: /dev/vg1/lv",
        "-- space_info_enum: 0 space(s)",
        "  mdadm: No md superblock detected on /dev/sdb5.",
        "-- space super block of /dev/sdb: none",
        "== deleted: ok (gone, 0 md superblock(s) and 0 space super block(s) left)",
        "== space life: every step as expected",
    };
    // clang-format on
    size_t at = 0;
    for (const std::string &s : steps) {
        const size_t found = r.out.find(s, at);
        ASSERT_NE(found, std::string::npos) << "missing after offset " << at << ": " << s << "\n" << r.out;
        at = found + s.size();
    }
    // The map after every step, checked against its schema.
    EXPECT_EQ(Count(r, "-- xmllint --schema: /tmp/space/space_mapping.xml validates"), 5u) << r.out;
    EXPECT_EQ(Count(r, "<volume path=\"/volume1\" dev_path=\"/dev/vg1/lv\">"), 4u) << r.out;
    EXPECT_FALSE(Has(r, "FAILED")) << r.out;
}

TEST(Simbox, SpaceLifeFailsWhenAStepDoesNotDoItsPart)
{
    // In a sandbox of its own already, the box is made here: the stand-in
    // mdadm refuses to fail a member once, so the space never degrades.
    vemo::test::AddLoopDevices();
    vemo::test::WriteFile("/run/vemo_platform/md/faults", "fail\n");
    SimboxRun r;
    vemo::RunOptions opt;
    opt.output = &r.out;
    opt.merge_stderr = true;
    r.status = vemo::RunCommand({"/bin/bash", vemo::test::SourceDir() + "/tools/simbox.d/box.sh", "--build",
                                 vemo::test::BinaryDir(), "--space-life"},
                                opt);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(Has(r, "FAILED: raid_remove_disk")) << r.out;
    EXPECT_TRUE(Has(r, "== degraded: NOT AS EXPECTED (sound)")) << r.out;
    EXPECT_TRUE(Has(r, "== space life: FAILED")) << r.out;
    EXPECT_TRUE(Has(r, "== diagnostics (syslog)")) << r.out;
}
