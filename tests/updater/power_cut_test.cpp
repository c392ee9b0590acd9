// A power cut of the whole box during the staging for the next boot and in
// the seconds after a run that succeeded: tools/simbox.d/killtest.sh cuts
// every device at once (boot medium, the volume's ext4 file system, the
// system disk) at a few changes of the staging and at 0, 3 and 8 s after
// the run's end, and fails a point where the box holds new images without
// the whole staged set, or whose rerun does not end new and whole.
#include <string>

#include "private/vemo_run.h"
#include "updater_fixture.h"

namespace {

void CutWholeBox(const char *model)
{
    vemo::test::AddLoopDevices();
    std::string out;
    vemo::RunOptions opt;
    opt.output = &out;
    opt.merge_stderr = true;
    int status = vemo::RunCommand(
        {"/bin/bash", vemo::test::SourceDir() + "/tools/simbox.d/killtest.sh", "--build", vemo::test::BinaryDir(),
         "--model", model, "--at-writes", "--staging", "--sample", "--max", "2"},
        opt);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("== kill-point test: passed"), std::string::npos) << out;
    // The points after the run's end: the new images with the whole set.
    for (const char *point : {"end+0 ", "end+3 ", "end+8 "}) {
        size_t at = out.find(std::string("\n") + point);
        ASSERT_NE(at, std::string::npos) << point << out;
        std::string row = out.substr(at + 1, out.find('\n', at + 1) - at - 1);
        EXPECT_NE(row.find(" new/boot"), std::string::npos) << row;
        EXPECT_NE(row.find(" whole "), std::string::npos) << row;
    }
}

}  // namespace

TEST(PowerCut, StagingAndAfterSuccessOnUsb) { CutWholeBox("usb"); }

TEST(PowerCut, StagingAndAfterSuccessOnFlash) { CutWholeBox("flash"); }
