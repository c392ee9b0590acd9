// The flash installer's parts on the emulated flash: the plan, the block
// shifting, the copy and verification, and a rollback that goes on after a
// partition that cannot be restored.
#include <sys/stat.h>

#include <array>
#include <sstream>

#include "flash_box.h"
#include "updater/boot/checksum/checksum_verify.h"
#include "updater/boot/flash/updt_flash.h"
#include "updater/updt_globals.h"
#include "updater_fixture.h"

using namespace flash_test;
using updt_test::HasText;
using updt_test::Texts;
using vemo::test::ReadFile;
using vemo::test::SyslogCapture;
using vemo::test::WriteFile;

namespace {

const char kPatch[] = "/tmp/patch";

// Each test runs the same way: SetUp makes the flash and an unplanned plan_, the test puts images
// into the patch folder, Records() reads the directory, UPDTInitPatchInfo joins the two in plan_,
// and Row() picks the results out of it.
class FlashInstall : public ::testing::Test {
protected:
    void SetUp() override
    {
        box_.Install();
        vemo::test::MakeDirs(kPatch);
        // UPDTInitPatchInfo has no path argument, so the patch folder reaches it through this
        // global, which has to be set before a test plans.
        snprintf(gszPatchDir, sizeof gszPatchDir, "%s", kPatch);
        snprintf(gszDevMtdPartition, sizeof gszDevMtdPartition, "%s", "/dev/mtd5");
        ASSERT_EQ(UPDTTakePatchInfoTable(&plan_, gUPDTFlashTable, UPDT_FLASH_ROWS), 0);
        // An old build, so that a RedBoot.msys in the patch is planned; from 3799 on it would be
        // skipped.
        SetBuild("3700");
    }

    // Replaces the whole VERSION file. The build is read at planning time, so a change counts from
    // the next UPDTInitPatchInfo call.
    static void SetBuild(const std::string &build)
    {
        WriteFile("/etc.defaults/VERSION", "majorversion=\"4\"\nbuildnumber=\"" + build + "\"\n");
    }

    // Asks twice: the call without a buffer gives the count and the size needed, the second fills
    // the records. Call it after the last box_.Install(), because the records are a copy and do
    // not follow later changes.
    std::vector<VEMOMTDFISRecord> Records()
    {
        size_t total = 0;
        int n = VEMOMTDGetPartitionInfo("/dev/mtd5", nullptr, 0, &total);
        // A failed call may give a negative count, which would turn into a huge vector size; it
        // becomes an empty vector instead.
        std::vector<VEMOMTDFISRecord> recs(n > 0 ? n : 0);
        EXPECT_EQ(VEMOMTDGetPartitionInfo("/dev/mtd5", recs.data(), total, &total), n);
        return recs;
    }

    // Adds no checksum.vemo line. The tests that use this helper plan a patch without a list,
    // where images are taken without a checksum.
    static void Image(const std::string &file, size_t len, unsigned seed = 7)
    {
        WriteFile(std::string(kPatch) + "/" + file, Pattern(len, seed));
    }

    // Returns a reference into plan_, so the row shows what later planning or shifting does to it.
    // An unknown name throws, which fails the test instead of reading a wrong row.
    PATCHINFO &Row(const std::string &part)
    {
        for (int i = 0; i < plan_.nRows; i++)
            if (part == plan_.rows[i].part) return plan_.rows[i];
        throw std::out_of_range(part);
    }

    // A test may change sizes in here, but the emulated flash only follows after another
    // Install().
    FlashBox box_ = FlashBox::Standard();
    UpdtPlan plan_ = {};
    UpdtBackup backup_;
    UpdtProgress progress_;
};

// The numbers of a plan row.
struct Plan {
    // All three are bytes, while balance below counts erase blocks.
    uint32_t start, size, datalen;
    // The partition's blocks less the blocks of the data, rounded up: 6 blocks holding 5 blocks
    // and 1 byte give 6 - 6 = 0, and 7 blocks of data give -1. Negative means that another
    // partition has to give blocks.
    int32_t balance;
    int32_t fneedupdate;
    bool operator==(const Plan &) const = default;
};

// GoogleTest prints a failed comparison with this. The switch back to decimal comes before
// balance, since -1 in hex would show as ffffffff.
std::ostream &operator<<(std::ostream &os, const Plan &p)
{
    return os << std::hex << "{0x" << p.start << " 0x" << p.size << " 0x" << p.datalen << std::dec << " " << p.balance
              << " " << p.fneedupdate << "}";
}

// Leaves out the names, so that one EXPECT_EQ compares all numbers of a row.
Plan Of(const PATCHINFO &r) { return {r.start, r.size, r.datalen, r.balance, r.fneedupdate}; }

}  // namespace

TEST_F(FlashInstall, PlanFromDirectoryAndPatch)
{
    Image("RedBoot.msys", 0x1F000);
    Image("zImage", 5 * kBlock + 1);  // 6 blocks: none to spare
    Image("rd.bin", 7 * kBlock);      // one block too many
    std::vector<VEMOMTDFISRecord> recs = Records();
    SyslogCapture log;
    ASSERT_EQ(UPDTInitPatchInfo(&plan_, recs.data(), static_cast<int>(recs.size())), 0);
    EXPECT_EQ(plan_.eraseBlockSize, kBlock);
    // 17 blocks of 0x10000 bytes make 0x110000.
    EXPECT_TRUE(HasText(log, "flashsize = 0x00110000, eraseblock = 0x00010000")) << log.Joined();

    const Part &rb = box_["RedBoot"], &z = box_["zImage"], &rd = box_["rd.gz"], &v = box_["vendor"];
    // Planning leaves start and size as the directory has them even where the balance is negative;
    // moving blocks is left to ErrUPDTAdjustPartitionSize.
    EXPECT_EQ(Of(Row("RedBoot")), (Plan{rb.start, rb.size, 0x1F000, 0, 1}));
    EXPECT_EQ(Of(Row("zImage")), (Plan{z.start, z.size, 5 * kBlock + 1, 0, 1}));
    EXPECT_EQ(Of(Row("rd.gz")), (Plan{rd.start, rd.size, 7 * kBlock, -1, 1}));
    // Kept rows: their data length from the directory (0x800 takes a block).
    EXPECT_EQ(Of(Row("vendor")), (Plan{v.start, v.size, 0x800, 0, 0}));
    EXPECT_EQ(Row("FIS Directory").fneedupdate, 0);
    EXPECT_TRUE(log.Contains("file [vendor] not included in the patch package ")) << log.Joined();
    // The start 0x80000 is block 8: two blocks of RedBoot and six of zImage lie before it.
    EXPECT_TRUE(
        log.Contains("PATCHINFO: part[rd.gz] file[rd.bin] start = [0x00080000] size[0x393216] datalen=[0x00070000] "
                     "nblock[7] balance[-1] fneedupdate[1]"))
        << log.Joined();
}

TEST_F(FlashInstall, BlocksOfNoPartitionBetweenMovablePartitionsCountAsFree)
{
    // A shifting cut short: zImage gave two blocks that rd.gz never took,
    // and rd.gz gave one that the fixed vendor partition cannot take.
    box_["zImage"].size = 4 * kBlock;
    // zImage now covers blocks 2 to 5 and rd.gz still starts at 8, so 6 and 7 are free. rd.gz ends
    // before block 13, and vendor starts at 14, which leaves 13 free.
    box_["rd.gz"].size = 5 * kBlock;
    // The changed sizes must be on the emulated flash before Records() reads the directory.
    box_.Install();
    Image("zImage", 3 * kBlock);
    Image("rd.bin", 7 * kBlock + 5);
    std::vector<VEMOMTDFISRecord> recs = Records();
    SyslogCapture log;
    ASSERT_EQ(UPDTInitPatchInfo(&plan_, recs.data(), static_cast<int>(recs.size())), 0);
    const Part &z = box_["zImage"], &rd = box_["rd.gz"];
    // The two free blocks are added to the size as well: 4 + 2 = 6, less 3 for the image, leaves 3
    // to spare.
    EXPECT_EQ(Of(Row("zImage")), (Plan{z.start, 6 * kBlock, 3 * kBlock, 3, 1}));
    // The image needs 8 blocks and the partition has 5. Block 13 is not counted, because the
    // partition behind it is fixed.
    EXPECT_EQ(Of(Row("rd.gz")), (Plan{rd.start, 5 * kBlock, 7 * kBlock + 5, -3, 1}));
    EXPECT_TRUE(log.Contains("2 free blocks behind [zImage] count to it")) << log.Joined();
    EXPECT_FALSE(log.Contains("behind [rd.gz]")) << log.Joined();

    // The two blocks and one of zImage's own take rd.gz to its new size.
    ASSERT_EQ(ErrUPDTAdjustPartitionSize(plan_.rows, plan_.nRows, plan_.eraseBlockSize), 0);
    // zImage gives all three spare blocks: it keeps blocks 2 to 4, and rd.gz takes 5 to 12. Block
    // 13 stays free.
    EXPECT_EQ(Row("zImage").size, 3 * kBlock);
    EXPECT_EQ(Row("rd.gz").start, z.start + 3 * kBlock);
    EXPECT_EQ(Row("rd.gz").size, 8 * kBlock);
}

TEST_F(FlashInstall, BootLoaderOnlyForOldRunningBuilds)
{
    Image("RedBoot.msys", 0x100);
    struct {
        const char *build;  // nullptr: no buildnumber
        int fneedupdate;
        const char *line;
    } cases[] = {
        {"3798", 1, nullptr},
        {"3799", 0, "Skipping RedBoot.msys due to the checksum matches"},
        {nullptr, 0, "Failed to get build number"},
    };
    // One reading serves all cases, since planning does not write to the flash.
    std::vector<VEMOMTDFISRecord> recs = Records();
    for (auto &c : cases) {
        SCOPED_TRACE(c.build ? c.build : "none");
        if (c.build) SetBuild(c.build);
        else WriteFile("/etc.defaults/VERSION", "majorversion=\"4\"\n");
        SyslogCapture log;
        // The same plan_ is used again, so the flag that build 3798 set has to be cleared for
        // 3799.
        ASSERT_EQ(UPDTInitPatchInfo(&plan_, recs.data(), static_cast<int>(recs.size())), 0);
        EXPECT_EQ(Row("RedBoot").fneedupdate, c.fneedupdate);
        if (c.line) {
            EXPECT_TRUE(HasText(log, c.line)) << log.Joined();
            // A skipped boot loader is a kept row: its length is that of the image on the flash,
            // not the 0x100 bytes of the patch's file.
            EXPECT_EQ(Row("RedBoot").datalen, box_["RedBoot"].image.size());
        }
    }
}

TEST_F(FlashInstall, PlansThatCannotBeMade)
{
    // More blocks than the whole flash has (17).
    Image("zImage", 9 * kBlock);
    Image("rd.bin", 9 * kBlock);
    std::vector<VEMOMTDFISRecord> recs = Records();
    {
        SyslogCapture log;
        EXPECT_EQ(UPDTInitPatchInfo(&plan_, recs.data(), static_cast<int>(recs.size())), -1);
        // The 18 is 9 + 9, the blocks of the two images.
        EXPECT_TRUE(log.Contains("the binary size exceeds flash size limit(total = 18)")) << log.Joined();
    }
    // A directory that names no FIS Directory partition.
    std::vector<VEMOMTDFISRecord> noDir(recs.begin(), recs.end() - 1);
    {
        SyslogCapture log;
        EXPECT_EQ(UPDTInitPatchInfo(&plan_, noDir.data(), static_cast<int>(noDir.size())), -1);
        EXPECT_TRUE(log.Contains("flashsize == 0")) << log.Joined();
    }
    // A plan row without its record.
    std::vector<VEMOMTDFISRecord> noVendor = recs;
    // Index 3 is vendor, counted from 0, the number that the log line below names.
    noVendor.erase(noVendor.begin() + 3);
    SyslogCapture log;
    EXPECT_EQ(UPDTInitPatchInfo(&plan_, noVendor.data(), static_cast<int>(noVendor.size())), -1);
    EXPECT_TRUE(log.Contains("get idx of partition 3 [vendor] fail")) << log.Joined();
    EXPECT_EQ(UPDTInitPatchInfo(&plan_, nullptr, 6), -1);
    EXPECT_EQ(UPDTInitPatchInfo(&plan_, recs.data(), 0), -1);
}

namespace {

// The checksum.vemo line of a patch file, as the box's tools make it.
std::string ChecksumLine(const std::string &name)
{
    std::string path = std::string(kPatch) + "/" + name;
    std::istringstream out(vemo::test::ShellOutput("/usr/bin/cksum -o 3 '" + path + "'"));
    std::string checksum;
    long long size = 0;
    out >> checksum >> size;
    // The division comes first and drops the remainder: a size of 9 gives 4 + 9 = 13.
    int position = static_cast<int>(size / 2 + size), sum = 0;
    size_t probed = 0;
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns a
    // string. The line below works the position out again, as the probe gets this variable by
    // pointer.
    EXPECT_EQ(VEMOChecksumFileProbe(path.c_str(), &position, &sum, &probed), 0) << name;
    return checksum + " " + std::to_string(size) + " " + name + " " + std::to_string(size / 2 + size) + " " +
           std::to_string(sum) + "\n";
}

}  // namespace

TEST_F(FlashInstall, ImagesThatMustNotBeWrittenFailThePlan)
{
    // Has to be there before the first goodPatch(), whose ChecksumLine calls run it.
    vemo::test::InstallStandin("cksum", "/usr/bin/cksum");
    const std::string patch = kPatch;
    const std::string zImage = Pattern(3 * kBlock, 1), rdBin = Pattern(4 * kBlock + 9, 2);
    // Removes the whole folder first, so that a link, folder or fifo of the case before is gone.
    // The images are written before the list, which is computed from them.
    auto goodPatch = [&] {
        vemo::test::RemoveTree(patch);
        WriteFile(patch + "/zImage", zImage);
        WriteFile(patch + "/rd.bin", rdBin);
        WriteFile(patch + "/checksum.vemo", ChecksumLine("zImage") + ChecksumLine("rd.bin"));
    };
    std::vector<VEMOMTDFISRecord> recs = Records();
    const int n = static_cast<int>(recs.size());

    // Images that match their lines are planned.
    goodPatch();
    // Shows that the undamaged patch is accepted, so a failure below comes from the damage alone.
    ASSERT_EQ(UPDTInitPatchInfo(&plan_, recs.data(), n), 0);
    EXPECT_EQ(Row("zImage").datalen, zImage.size());
    EXPECT_EQ(Row("rd.gz").datalen, rdBin.size());

    // symlink() fails on a name that exists, hence the unlink; its result is ignored because the
    // name may be missing, as with RedBoot.msys below.
    auto link = [&](const char *target, const char *name) {
        unlink((patch + "/" + name).c_str());
        ASSERT_EQ(symlink(target, (patch + "/" + name).c_str()), 0);
    };
    struct Case {
        const char *what;
        std::function<void()> damage;
        std::string logged;
    } cases[] = {
        {"zImage a link to /etc/passwd", [&] { link("/etc/passwd", "zImage"); },
         "[/tmp/patch/zImage] of the patch is no regular file: it is not written"},
        {"zImage a link inside the patch", [&] { link("rd.bin", "zImage"); },
         "[/tmp/patch/zImage] of the patch is no regular file: it is not written"},
        {"rd.bin a folder",
         [&] {
             unlink((patch + "/rd.bin").c_str());
             vemo::test::MakeDirs(patch + "/rd.bin");
         },
         "[/tmp/patch/rd.bin] of the patch is no regular file: it is not written"},
        {"rd.bin a fifo",
         [&] {
             // A plain open of a fifo for reading waits for a writer, so the file type has to be
             // checked before the image is opened.
             unlink((patch + "/rd.bin").c_str());
             ASSERT_EQ(mkfifo((patch + "/rd.bin").c_str(), 0644), 0);
         },
         "[/tmp/patch/rd.bin] of the patch is no regular file: it is not written"},
        {"rd.bin empty, without a line",
         [&] {
             // Both the size and the missing line would refuse this image; the expected message
             // shows that the size is judged first.
             WriteFile(patch + "/rd.bin", "");
             WriteFile(patch + "/checksum.vemo", ChecksumLine("zImage"));
         },
         "[/tmp/patch/rd.bin] of the patch has 0 bytes: it is not written"},
        {"rd.bin cut short", [&] { WriteFile(patch + "/rd.bin", rdBin.substr(0, kBlock)); },
         "[/tmp/patch/rd.bin] does not match the patch's checksum.vemo (0x"},
        {"rd.bin with another first byte",
         [&] {
             std::string changed = rdBin;
             // Flipping one bit changes the byte whatever it was and keeps the size, so only the
             // checksum can tell.
             changed[0] = static_cast<char>(changed[0] ^ 1);
             WriteFile(patch + "/rd.bin", changed);
         },
         "[/tmp/patch/rd.bin] does not match the patch's checksum.vemo (0x3800)"},
        {"checksum.vemo a link",
         [&] {
             // The list behind the link has the right contents. It is refused for being a link,
             // and the failure shows at the first image checked against it, zImage.
             WriteFile("/tmp/list", ReadFile(patch + "/checksum.vemo").value_or(""));
             link("/tmp/list", "checksum.vemo");
         },
         "[/tmp/patch/zImage] does not match the patch's checksum.vemo (0x0900)"},
        {"vendor larger than its fixed partition",
         [&] {
             // One byte more than the partition's single block. It gets a correct line in the
             // list, so that the fit and not the checksum decides.
             WriteFile(patch + "/vendor", Pattern(kBlock + 1, 3));
             WriteFile(patch + "/checksum.vemo",
                       ChecksumLine("zImage") + ChecksumLine("rd.bin") + ChecksumLine("vendor"));
         },
         "[vendor] of 65537 bytes does not fit the partition [vendor] of 65536 bytes"},
        // Where the patch carries a list, an image without a line is refused.
        {"vendor without a line", [&] { WriteFile(patch + "/vendor", Pattern(kBlock, 3)); },
         "[/tmp/patch/vendor] has no line in the patch's checksum.vemo: it is not written"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        goodPatch();
        c.damage();
        SyslogCapture log;
        EXPECT_EQ(UPDTInitPatchInfo(&plan_, recs.data(), n), -1);
        EXPECT_TRUE(log.Contains(c.logged)) << log.Joined();
    }

    // A boot loader that the running build does not take is not looked at.
    goodPatch();
    // Neither a link nor an image without a line would pass the checks, so a plan that succeeds
    // shows that the build is looked at first.
    link("/etc/passwd", "RedBoot.msys");
    SetBuild("3799");
    ASSERT_EQ(UPDTInitPatchInfo(&plan_, recs.data(), n), 0);
    EXPECT_EQ(Row("RedBoot").fneedupdate, 0);
}

// Works on rows in memory only, without the fixture or a flash. The balances are set by hand and
// need not match an image.
TEST(FlashBlockShifting, DonorsAndShifts)
{
    const uint32_t B = 0x10000;
    auto rows = [](std::vector<int32_t> balance) {
        // Copies the real table, so the names and whatever else the rows hold are the updater's
        // own; only start, size and balance are replaced.
        std::vector<PATCHINFO> r(gUPDTFlashTable, gUPDTFlashTable + UPDT_FLASH_ROWS);
        // Sizes in blocks, 17 in all, which puts the rows at blocks 0, 2, 8, 14, 15 and 16.
        uint32_t sizes[] = {2, 6, 6, 1, 1, 1}, start = 0;
        for (int i = 0; i < UPDT_FLASH_ROWS; i++) {
            r[i].start = start;
            r[i].size = sizes[i] * 0x10000;
            r[i].balance = balance[i];
            start += r[i].size;
        }
        return r;
    };
    // In the first case zImage goes from 6 to 4 blocks, and rd.gz starts at 2 + 4 = 6 with 8
    // blocks, ending at 14 as before. In the tie zImage gives the block and rd.gz stays at 8, so
    // its flag stays 0: a row is marked when its start or size changes.
    struct Case {
        const char *what;
        std::vector<int32_t> balance;
        int result;
        // start and size in blocks and fneedupdate, per row, afterwards
        std::vector<std::array<uint32_t, 3>> after;
    } cases[] = {
        {"rd.gz takes two of zImage's three spare blocks",
         {0, 3, -2, 0, 0, 0},
         0,
         {{0, 2, 0}, {2, 4, 1}, {6, 8, 1}, {14, 1, 0}, {15, 1, 0}, {16, 1, 0}}},
        {"zImage grows, rd.gz moves behind it and shrinks",
         {0, -1, 2, 0, 0, 0},
         0,
         {{0, 2, 0}, {2, 7, 1}, {9, 5, 1}, {14, 1, 0}, {15, 1, 0}, {16, 1, 0}}},
        {"the boot loader keeps its spare blocks",
         {5, 1, -1, 0, 0, 0},
         0,
         {{0, 2, 0}, {2, 5, 1}, {7, 7, 1}, {14, 1, 0}, {15, 1, 0}, {16, 1, 0}}},
        {"a tie keeps the earlier donor",
         {-1, 2, 2, 0, 0, 0},
         0,
         {{0, 3, 1}, {3, 5, 1}, {8, 6, 0}, {14, 1, 0}, {15, 1, 0}, {16, 1, 0}}},
        {"no donor", {0, 0, -1, 3, 0, 0}, -1, {}},
        {"a fixed partition cannot grow", {0, 3, 0, -1, 0, 0}, -1, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<PATCHINFO> r = rows(c.balance);
        SyslogCapture log;
        ASSERT_EQ(ErrUPDTAdjustPartitionSize(r.data(), UPDT_FLASH_ROWS, B), c.result);
        if (c.result != 0) {
            EXPECT_TRUE(log.Contains("negative balance")) << log.Joined();
            // The failing cases have no expected rows, so the loop below must not index them.
            continue;
        }
        for (int i = 0; i < UPDT_FLASH_ROWS; i++) {
            EXPECT_EQ(r[i].start, c.after[i][0] * B) << r[i].part;
            EXPECT_EQ(r[i].size, c.after[i][1] * B) << r[i].part;
            EXPECT_EQ(r[i].fneedupdate, static_cast<int32_t>(c.after[i][2])) << r[i].part;
            // No row may be left short of blocks; how many it has to spare is not compared.
            EXPECT_GE(r[i].balance, 0) << r[i].part;
        }
    }
}

TEST_F(FlashInstall, CopyAndVerify)
{
    ASSERT_EQ(VEMOMTDUnlock("/dev/mtd1"), 0);
    std::string image = std::string(kPatch) + "/img";
    WriteFile(image, Pattern(3 * kBlock, 5));

    // Over the old bytes the write does not take: the verification sees it.
    ASSERT_EQ(UPDTCopyFile(image.c_str(), "/dev/mtd1", 3 * kBlock, 16384, nullptr), 0);
    {
        SyslogCapture log;
        EXPECT_EQ(UPDTVerifyFile(image.c_str(), "/dev/mtd1", 3 * kBlock, 8192, nullptr), -1);
        EXPECT_TRUE(log.Contains("compare file [/tmp/patch/img] vs [/dev/mtd1] error at offset 0x0")) << log.Joined();
    }
    ASSERT_EQ(VEMOMTDErasePartition("/dev/mtd1"), 0);
    ASSERT_EQ(UPDTCopyFile(image.c_str(), "/dev/mtd1", 3 * kBlock, 16384, nullptr), 0);
    EXPECT_EQ(UPDTVerifyFile(image.c_str(), "/dev/mtd1", 3 * kBlock, 8192, nullptr), 0);
    // Takes one byte more than the image: it is still 0xFF, so the copy stopped at the count.
    EXPECT_EQ(ReadFile("/dev/mtd1").value().substr(0, 3 * kBlock + 1), Pattern(3 * kBlock, 5) + "\xFF");

    // Only the bytes asked for are written and compared.
    ASSERT_EQ(VEMOMTDErasePartition("/dev/mtd1"), 0);
    ASSERT_EQ(UPDTCopyFile(image.c_str(), "/dev/mtd1", 1000, 16384, nullptr), 0);
    EXPECT_EQ(ReadFile("/dev/mtd1").value().substr(1000, 1), "\xFF");
    EXPECT_EQ(UPDTVerifyFile(image.c_str(), "/dev/mtd1", 1000, 8192, nullptr), 0);

    // A file shorter than the count is a failed copy, not a success.
    {
        ASSERT_EQ(VEMOMTDErasePartition("/dev/mtd1"), 0);
        SyslogCapture log;
        EXPECT_EQ(UPDTCopyFile(image.c_str(), "/dev/mtd1", 3 * kBlock + 10, 16384, nullptr), -1);
        // 3 * 65536 = 196608 bytes are there, and the count asks for 10 more.
        EXPECT_TRUE(log.Contains("read file [/tmp/patch/img] only 196608 bytes, 196618 bytes needed")) << log.Joined();
        EXPECT_EQ(UPDTVerifyFile(image.c_str(), "/dev/mtd1", 3 * kBlock + 10, 8192, nullptr), -1);
    }
    // An image larger than the partition.
    WriteFile(image, Pattern(7 * kBlock, 5));
    ASSERT_EQ(VEMOMTDErasePartition("/dev/mtd1"), 0);
    SyslogCapture log;
    EXPECT_EQ(UPDTCopyFile(image.c_str(), "/dev/mtd1", 7 * kBlock, 16384, nullptr), -1);
    // 28 is ENOSPC on Linux: the image has 7 blocks and the partition 6.
    EXPECT_TRUE(log.Contains("write file [/dev/mtd1] error: (28)")) << log.Joined();
    // A count of 0 is an error too, so an empty image cannot pass as copied.
    EXPECT_EQ(UPDTCopyFile(image.c_str(), "/dev/mtd1", 0, 16384, nullptr), -1);
    EXPECT_EQ(UPDTCopyFile("/tmp/patch/none", "/dev/mtd1", 10, 16384, nullptr), -1);
}

TEST_F(FlashInstall, RollbackGoesOnAfterAPartitionThatFails)
{
    Snapshot before = Take();
    Image("zImage", 4 * kBlock, 1);
    Image("rd.bin", 5 * kBlock, 2);
    // Read before anything is written, so these records describe the old layout; the backup, the
    // patch and the rollback all get them.
    std::vector<VEMOMTDFISRecord> recs = Records();
    int n = static_cast<int>(recs.size());
    ASSERT_EQ(UPDTInitPatchInfo(&plan_, recs.data(), n), 0);
    // The dumps have to be made before UPDTDoPatch overwrites the partitions, as the rollback
    // restores from them.
    ASSERT_EQ(UPDTBackupOldPartition(&backup_, recs.data(), n), 0);
    EXPECT_EQ(vemo::test::ListDir(std::string(kPatch) + "/b@ckup").size(), 6u);
    // A dump is named after its partition, with the space in the name kept.
    EXPECT_EQ(ReadFile(std::string(kPatch) + "/b@ckup/mtd_RedBoot Config"), ReadFile("/dev/mtd4"));
    ASSERT_EQ(UPDTDoPatch(&plan_, &backup_, &progress_, recs.data(), n), 0);
    // Makes sure that the flash really changed; otherwise the rollback would have nothing to undo.
    EXPECT_NE(Take(), before);

    // zImage's dump is gone: it cannot come back, rd.gz still does.
    vemo::test::RemoveTree(std::string(kPatch) + "/b@ckup/mtd_zImage");
    SyslogCapture log;
    // The result is -1 because of zImage alone; the checks below show that the rows after it were
    // still handled.
    EXPECT_EQ(UPDTRollBack(&plan_, recs.data(), n), -1);
    Snapshot after = Take();
    EXPECT_EQ(after.files["/dev/mtd2"], before.files["/dev/mtd2"]);
    EXPECT_NE(after.files["/dev/mtd1"], before.files["/dev/mtd1"]);
    std::vector<FisEntry> dir = ReadDirectory();
    // The directory follows each partition: rd.gz has its old length again, while zImage, which
    // got no old bytes back, keeps the new image's 4 blocks.
    EXPECT_EQ(dir[2].datalen, box_["rd.gz"].image.size());
    EXPECT_EQ(dir[1].datalen, 4 * kBlock);
    // vendor was not in the patch, so there is nothing to put back.
    EXPECT_TRUE(HasText(log, "UPDTRollBack: skip recoverying [vendor]")) << log.Joined();

    EXPECT_EQ(UPDTRollBack(&plan_, nullptr, 0), -1);
}
