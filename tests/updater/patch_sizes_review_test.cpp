// The sizes that a patch's VERSION gives (extractsize, packageextractsize,
// indexdbextractsize) at the limits of their 64-bit type: the room checks
// must refuse them, never let a sum or a doubling wrap into a small need.
#include <stdint.h>

#include "private/vemo_run.h"
#include "updater/updt_globals.h"
#include "updater/reports/updt_report.h"
#include "updater/updt_stages.h"
#include "updater/analyse/updt_version.h"
#include "updater_fixture.h"

using namespace updt_test;
using vemo::test::Exists;
using vemo::test::SyslogCapture;

namespace {

const char kPatchDir[] = "/tmp/patch";
const std::string kVolume = "/volume1";

// sfdisk lists a system partition of 4980418 sectors (2490209 kilobytes).
void InstallSfdisk()
{
    vemo::test::FakeToolOptions opt;
    opt.shell =
        "case \"$3\" in\n"
        "-N1) echo \"/dev/hda1 63 1 4980418 83 Linux\" ;;\n"
        "-N3) echo \"/dev/hda3 4980544 1 8000000 83 Linux\" ;;\n"
        "esac";
    vemo::test::InstallFakeTool("/sbin/sfdisk", opt);
}

}  // namespace

TEST(PatchSizes, HugeSizesNeverPassTheRoomChecks)
{
    InstallSfdisk();
    {
        SyslogCapture log;
        EXPECT_EQ(UPDTCheckSysPartitionSize(INT64_MAX), 0);
        EXPECT_EQ(UPDTCheckSysPartitionSize(INT64_MAX - 10238), 0);
        EXPECT_TRUE(HasText(log, "System Partition is not sufficient. (2490209 < 9223372036854775807)"))
            << log.Joined();
        EXPECT_EQ(UPDTCheckSysPartitionSize(2490209 - 10240), 1);
    }

    // The packages need twice their unpacked size on an internal volume.
    snprintf(gszPatchDir, sizeof gszPatchDir, "%s", kPatchDir);
    vemo::test::MountTmpfs(kVolume, 2 << 20);
    Version running, patch;
    patch.build = running.build + 100;
    WriteSystem("/", running);
    for (long long package : {INT64_MAX, INT64_MAX / 2 + 1}) {
        SCOPED_TRACE(package);
        patch.package = package;
        WritePatch(kPatchDir, patch);
        UPDTPatchVersion rec;
        EXPECT_EQ(CheckPackageSize(0, &rec), UPDT_ERR_SPACE);
        EXPECT_EQ(Advice(),
                  "extramsg=\"Insufficient capacity for update. Please make sure the volume has "
                  "at least 9007199254740992.00 MB available.\"\n");
    }
}

TEST(PatchSizes, StagingWithHugeSizesMovesTheArchive)
{
    snprintf(gszPatchDir, sizeof gszPatchDir, "%s", kPatchDir);
    snprintf(gszVolume, sizeof gszVolume, "%s", kVolume.c_str());
    vemo::test::MountTmpfs(kVolume, 16 << 20);
    // An xz stream (the archive is tested before it is moved).
    std::string archive, plain = "archive\n";
    vemo::RunOptions xz;
    xz.input = &plain;
    xz.output = &archive;
    ASSERT_EQ(vemo::RunCommand({"/usr/bin/xz", "-c"}, xz), 0);
    WriteFile(std::string(kPatchDir) + "/hda1.tgz", archive);

    // Added up without care, these three come to a need of 1 kilobyte.
    UPDTPatchVersion patch = {};
    patch.extractsize = INT64_MAX;
    patch.packageextractsize = INT64_MAX;
    patch.indexdbextractsize = 3;
    UpdtRun run;
    run.patch = patch;
    SyslogCapture log;
    ASSERT_EQ(UPDTStageNextBoot(run), UPDT_OK);
    EXPECT_EQ(vemo::test::ReadFile(kVolume + "/VemoUpgrade.tar.gz"), archive);
    EXPECT_FALSE(Exists(kVolume + "/VemoUpgrade.tar"));
    EXPECT_TRUE(log.Contains("Move hda1.tgz to VemoUpgrade.tar.gz")) << log.Joined();
}
