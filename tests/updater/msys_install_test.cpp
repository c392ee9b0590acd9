// The installer of the eight-partition flash on the emulated flash: the
// layout read from the kernel, the plan, the writes with and without a new
// layout, and the rollback to the old one.
#include "flash_box.h"
#include "updater/updt_globals.h"
#include "updater/boot/flash/updt_msys.h"
#include "updater/updt_run.h"
#include "updater_fixture.h"

using namespace flash_test;
using vemo::test::ReadFile;
using vemo::test::SyslogCapture;
using vemo::test::WriteFile;

namespace {

const char kPatch[] = "/tmp/patch";
// One erase block, 16384 bytes by the log line checked below. Partition sizes are whole multiples
// of it, and a plan's balance counts in it.
constexpr uint32_t kUnit = UPDT_MSYS_UNIT_SIZE;

// The order of the rows is the order on the flash: row i becomes /dev/mtd<i>, and its start is the
// sum of the units before it, so rd.gz starts at 4 + 12 = 16 units. A test that names a row by
// number (1 for zImage, 2 for rd.gz, 5 for apps) depends on this order.
struct Row {
    const char *part;
    const char *file;
    uint32_t units;
    size_t image;  // bytes of the old image
};

// Partitions of a few units each; the flash has its 967 units.
const Row kRows[UPDT_MSYS_PARTITIONS] = {
    {"loader", "loader.bin", 4, 3 * kUnit},  {"zImage", "zImage", 12, 7 * kUnit},
    {"rd.gz", "rd.bin", 16, 14 * kUnit + 5}, {"vendor", "vendor", 1, 100},
    {"config", "config.bin", 2, 2000},       {"apps", "apps.bin", 8, 5 * kUnit},
    {"logo", "logo.bin", 2, kUnit},          {"spare", "spare.bin", 3, 10},
};

// Each test goes through the installer in the same order: Records() reads the layout,
// UPDTMSysInitPatchInfo measures the patch files against it and fills plan_, and UPDTMSysDoPatch
// writes by that plan. The records from the first step are also the old layout that a rollback
// returns to, so they have to be read before anything is written.
class MSysInstall : public ::testing::Test {
protected:
    void SetUp() override
    {
        vemo::platform::MtdEmuFlash flash;
        flash.erasesize = kUnit;
        flash.flashsize = UPDT_MSYS_UNITS * kUnit;
        uint32_t start = 0;
        for (int i = 0; i < UPDT_MSYS_PARTITIONS; i++) {
            vemo::platform::MtdEmuPartition p;
            p.name = "mtd" + std::to_string(i);
            p.start = start;
            p.size = kRows[i].units * kUnit;
            // The length of the image alone, not of the partition; it comes back as data_length in
            // the records.
            p.datalen = static_cast<uint32_t>(kRows[i].image);
            start += p.size;
            flash.parts.push_back(p);
            // The seed 50 + i gives each partition its own bytes, so data written to the wrong
            // partition shows up as a difference.
            WriteFile("/dev/" + p.name, Holding(Pattern(kRows[i].image, 50 + i), p.size));
            plan_[i] = PATCHINFO{kRows[i].part, kRows[i].file, 0, 0, 0, 0, 0, 0, 1};
        }
        // A failed save ends SetUp, and the test body is then not run.
        ASSERT_TRUE(vemo::platform::MtdEmuSave("/dev", flash));
        vemo::test::MakeDirs(kPatch);
        // The installer calls take no directory argument; they find the patch through this global,
        // so it must be set before the first of them.
        snprintf(gszPatchDir, sizeof gszPatchDir, "%s", kPatch);
    }

    // Fills the image up to the partition's size with 0xFF, the value of erased flash: rd.gz has
    // 229381 bytes of image in 262144, so 32763 bytes of 0xFF follow. The image must not be longer
    // than size, since resize would cut it.
    static std::string Holding(const std::string &image, uint32_t size)
    {
        std::string s = image;
        s.resize(size, '\xFF');
        return s;
    }

    static std::vector<std::string> Contents()
    {
        std::vector<std::string> out;
        // A partition file that is gone yields a text of its own, so it counts as a difference
        // when two results are compared.
        for (int i = 0; i < UPDT_MSYS_PARTITIONS; i++)
            out.push_back(ReadFile("/dev/mtd" + std::to_string(i)).value_or("<missing>"));
        return out;
    }

    std::vector<VEMOMTDFISRecord> Records()
    {
        std::vector<VEMOMTDFISRecord> recs(UPDT_MSYS_PARTITIONS);
        // EXPECT and not ASSERT, because a fatal assertion can only stand in a function that
        // returns void.
        EXPECT_EQ(UPDTMSysGetPartitionInfo(plan_, recs.data()), 0);
        return recs;
    }

    // The dumps a model makes before it writes.
    static void Dump(const std::vector<VEMOMTDFISRecord> &recs)
    {
        vemo::test::MakeDirs(std::string(kPatch) + "/b@ckup");
        // The copy is named after the partition in the record, not after its device number:
        // /dev/mtd2 goes to b@ckup/mtd_rd.gz. The whole partition is copied, with the 0xFF behind
        // the image.
        for (int i = 0; i < UPDT_MSYS_PARTITIONS; i++)
            ASSERT_EQ(vemo::updt::Run({"/bin/dd", "if=/dev/mtd" + std::to_string(i),
                                       std::string("of=") + kPatch + "/b@ckup/mtd_" + recs[i].name, "bs=16384"}),
                      0);
    }

    // Putting a file under the row's name is what asks for an update of that partition; a row
    // without a file is left with fneedupdate at 0.
    static void Image(int row, size_t len, unsigned seed)
    {
        WriteFile(std::string(kPatch) + "/" + kRows[row].file, Pattern(len, seed));
    }

    // The model's plan of the eight partitions.
    PATCHINFO plan_[UPDT_MSYS_PARTITIONS] = {};
};

}  // namespace

TEST_F(MSysInstall, LayoutPlanAndWritesInPlace)
{
    std::vector<VEMOMTDFISRecord> recs = Records();
    uint32_t base = 0;
    for (int i = 0; i < UPDT_MSYS_PARTITIONS; i++) {
        EXPECT_STREQ(recs[i].name, kRows[i].part);
        EXPECT_EQ(VEMOMTDFISValue(recs[i].flash_base), base);
        EXPECT_EQ(VEMOMTDFISValue(recs[i].size), kRows[i].units * kUnit);
        EXPECT_EQ(VEMOMTDFISValue(recs[i].data_length), kRows[i].image);
        base += kRows[i].units * kUnit;
    }

    Image(1, 9 * kUnit + 1, 1);  // 10 of 12 units
    Image(5, 8 * kUnit, 2);      // exactly its 8
    std::vector<std::string> before = Contents();
    SyslogCapture log;
    ASSERT_EQ(UPDTMSysInitPatchInfo(plan_, recs.data(), UPDT_MSYS_PARTITIONS), 0);
    EXPECT_TRUE(log.Contains("Available flash units = 967 blocks, eraseblock = 16384 bytes"));
    // The balance is the partition's units less the image's, rounded up: 9 units and 1 byte take
    // 10 of the 12, which leaves 2.
    EXPECT_EQ(plan_[1].balance, 2);
    // An exact fit gives 0, which is still enough room to write in place.
    EXPECT_EQ(plan_[5].balance, 0);
    EXPECT_EQ(plan_[2].fneedupdate, 0);
    // Without a new file the length is that of the old image, taken from the record.
    EXPECT_EQ(plan_[2].datalen, kRows[2].image);

    int repartitioned = 0;
    ASSERT_EQ(UPDTMSysDoPatch(plan_, recs.data(), UPDT_MSYS_PARTITIONS, &repartitioned), 0);
    // No balance is negative, so the layout stays as it is.
    EXPECT_EQ(repartitioned, 0);
    std::vector<std::string> after = Contents();
    for (int i = 0; i < UPDT_MSYS_PARTITIONS; i++) {
        if (i == 1 || i == 5) continue;
        EXPECT_EQ(after[i], before[i]) << i;
    }
    // Only the length of the new image is compared; what lies behind it in the partition is left
    // open here.
    EXPECT_EQ(after[1].substr(0, 9 * kUnit + 1), Pattern(9 * kUnit + 1, 1));
    EXPECT_EQ(after[5].substr(0, 8 * kUnit), Pattern(8 * kUnit, 2));
    EXPECT_TRUE(log.Contains("UPDTMSysDoPatch: skip updating [rd.gz]")) << log.Joined();
    EXPECT_TRUE(log.Contains("UPDTMSysDoPatch: Finish updating [apps]"));
}

TEST_F(MSysInstall, NewLayoutRewritesEveryPartitionAndRollsBack)
{
    std::vector<VEMOMTDFISRecord> recs = Records();
    // The dumps must exist before UPDTMSysDoPatch: a new layout rewrites all the partitions, and
    // those without a new file get their old bytes from here.
    Dump(recs);
    std::vector<std::string> before = Contents();
    Image(2, 18 * kUnit + 3, 3);  // rd.gz needs 3 units more
    ASSERT_EQ(UPDTMSysInitPatchInfo(plan_, recs.data(), UPDT_MSYS_PARTITIONS), 0);
    // 18 units and 3 bytes round up to 19, against the 16 that rd.gz has.
    ASSERT_EQ(plan_[2].balance, -3);

    SyslogCapture log;
    int repartitioned = 0;
    ASSERT_EQ(UPDTMSysDoPatch(plan_, recs.data(), UPDT_MSYS_PARTITIONS, &repartitioned), 0) << log.Joined();
    EXPECT_EQ(repartitioned, 1);
    EXPECT_TRUE(log.Contains("NEED RE-PARTITION!!"));
    // zImage (5 units to spare, the most) gave three.
    std::vector<VEMOMTDFISRecord> now = Records();
    // 12 units less 3. The old zImage image takes 7, so it still fits.
    EXPECT_EQ(VEMOMTDFISValue(now[1].size), 9 * kUnit);
    EXPECT_EQ(VEMOMTDFISValue(now[2].size), 19 * kUnit);
    // The loader's 4 units and zImage's 9. The end stays at 13 + 19 = 32 units, where it was with
    // 16 + 16, so the partitions behind rd.gz do not move.
    EXPECT_EQ(VEMOMTDFISValue(now[2].flash_base), 13 * kUnit);
    // Every partition was written: the new image, else the old bytes.
    std::vector<std::string> after = Contents();
    EXPECT_EQ(after[2].substr(0, 18 * kUnit + 3), Pattern(18 * kUnit + 3, 3));
    // The partition lost its last three units, so only the first nine can be compared.
    EXPECT_EQ(after[1], before[1].substr(0, 9 * kUnit));
    for (int i : {0, 3, 4, 5, 6, 7}) EXPECT_EQ(after[i], before[i]) << i;

    // recs still holds the layout read before the patch, which is the one to restore;
    // repartitioned tells the rollback that the layout was changed.
    ASSERT_EQ(UPDTMSysRollBack(plan_, recs.data(), UPDT_MSYS_PARTITIONS, repartitioned), 0);
    EXPECT_EQ(Contents(), before);
    std::vector<VEMOMTDFISRecord> back = Records();
    for (int i = 0; i < UPDT_MSYS_PARTITIONS; i++) {
        EXPECT_EQ(back[i].flash_base, recs[i].flash_base) << i;
        EXPECT_EQ(back[i].size, recs[i].size) << i;
    }
}

TEST_F(MSysInstall, RefusedPlansAndLayouts)
{
    std::vector<VEMOMTDFISRecord> recs = Records();
    // 968 units in all: 937 for the loader, 31 kept by the others.
    WriteFile(std::string(kPatch) + "/loader.bin", std::string(937 * kUnit, 'L'));
    {
        SyslogCapture log;
        // Partitions without a new file count with the units of their old images, not with their
        // full size: 7 + 15 + 1 + 1 + 5 + 1 + 1 = 31. With 937 for the loader that is one more
        // than the flash's 967.
        EXPECT_EQ(UPDTMSysInitPatchInfo(plan_, recs.data(), UPDT_MSYS_PARTITIONS), -1);
        EXPECT_TRUE(log.Contains("the binary size exceeds flash size limit(total = 968 blocks)")) << log.Joined();
    }
    // With this file still in the patch the next plan would be refused as well.
    vemo::test::RemoveTree(std::string(kPatch) + "/loader.bin");

    // A new layout without the old bytes of every partition is refused
    // before the flash is touched.
    Image(2, 18 * kUnit, 5);
    // rd.gz needs 18 units of its 16, so this plan is accepted but calls for a new layout.
    ASSERT_EQ(UPDTMSysInitPatchInfo(plan_, recs.data(), UPDT_MSYS_PARTITIONS), 0);
    std::vector<std::string> before = Contents();
    {
        SyslogCapture log;
        int repartitioned = 0;
        EXPECT_EQ(UPDTMSysDoPatch(plan_, recs.data(), UPDT_MSYS_PARTITIONS, &repartitioned), -1);
        EXPECT_EQ(repartitioned, 0);
        // Dump() was not called, so the loader, first in the plan, has neither a new file nor a
        // dump to be written from.
        EXPECT_TRUE(log.Contains("failed to update. [loader.bin] does not exist")) << log.Joined();
        EXPECT_EQ(Contents(), before);
    }

    uint32_t units[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    SyslogCapture log;
    // The array has eight entries; it is the count of 7 that is refused, here and in the plan
    // below.
    EXPECT_EQ(UPDTMSysFormat(units, 7), -1);
    EXPECT_TRUE(log.Contains("parameter error"));
    EXPECT_EQ(UPDTMSysInitPatchInfo(plan_, recs.data(), 7), -1);
    EXPECT_EQ(UPDTMSysRollBack(plan_, nullptr, 8, 0), -1);
}
