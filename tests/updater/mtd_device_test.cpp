// The flash device functions of the updater over the emulated flash: the
// FIS directory, geometry, erase, lock, and the two vendor requests.
#include "flash_box.h"
#include "updater/boot/mtd/vemo_mtd.h"
#include "updater_fixture.h"
#include "vlibc_error.h"

using namespace flash_test;
using updt_test::HasText;
using vemo::test::ReadFile;
using vemo::test::SyslogCapture;
using vemo::test::WriteFile;

namespace {

// The box is installed anew for each test, so a test may erase, resize or unlock at will. In it
// /dev/mtd1 is zImage, /dev/mtd2 is rd.gz and /dev/mtd5 holds the FIS directory; box_ keeps the
// original places and images to compare with.
class MtdDevice : public ::testing::Test {
protected:
    void SetUp() override { box_.Install(); }
    FlashBox box_ = FlashBox::Standard();
};

// "function(line): text" without the line number.
bool HasFunctionLine(SyslogCapture &log, const std::string &function, const std::string &text)
{
    for (const std::string &l : log.Lines()) {
        // The line must start with the function's name and its bracket, and what follows the first
        // "): " must equal the text whole. "VEMOMTDILock(12): abc" matches "abc" but not "ab".
        std::string lead = function + "(";
        size_t close = l.find("): ");
        if (l.rfind(lead, 0) == 0 && close != std::string::npos && l.substr(close + 3) == text) return true;
    }
    return false;
}

}  // namespace

TEST_F(MtdDevice, FisDirectoryCountedThenCopied)
{
    size_t total = 0;
    // A null buffer of size 0 only asks: the return value is the number of records and total the
    // bytes they need, here 6 * 256 = 1536. The second call then gets a buffer of that size.
    ASSERT_EQ(VEMOMTDGetPartitionInfo("/dev/mtd5", nullptr, 0, &total), 6);
    EXPECT_EQ(total, 6u * 256);
    std::vector<VEMOMTDFISRecord> recs(6);
    size_t again = 0;
    ASSERT_EQ(VEMOMTDGetPartitionInfo("/dev/mtd5", recs.data(), total, &again), 6);
    EXPECT_EQ(again, total);
    EXPECT_STREQ(recs[4].name, "RedBoot Config");
    EXPECT_EQ(VEMOMTDFISValue(recs[2].flash_base), box_["rd.gz"].start);
    EXPECT_EQ(VEMOMTDFISValue(recs[2].size), box_["rd.gz"].size);
    EXPECT_EQ(VEMOMTDFISValue(recs[2].data_length), box_["rd.gz"].image.size());
    // Records are copied as they stand on the flash, so the second one equals the 256 bytes at
    // offset 256.
    EXPECT_EQ(memcmp(&recs[1], ReadFile("/dev/mtd5").value().data() + 256, 256), 0);

    // A buffer one record short.
    SyslogCapture log;
    EXPECT_EQ(VEMOMTDGetPartitionInfo("/dev/mtd5", recs.data(), total - 1, &again), -1);
    EXPECT_TRUE(HasFunctionLine(log, "VEMOMTDGetPartitionInfo", "not enough memory")) << log.Joined();
}

TEST_F(MtdDevice, DirectoryEdges)
{
    // A value that no directory here would give, so the 0 below must have been written by the
    // call.
    size_t total = 99;
    // Empty: the first record starts with 0xFF.
    WriteFile("/dev/mtd5", std::string(kBlock, '\xFF'));
    // An empty directory is a result, 0 records, and not a failure, which is -1.
    EXPECT_EQ(VEMOMTDGetPartitionInfo("/dev/mtd5", nullptr, 0, &total), 0);
    EXPECT_EQ(total, 0u);
    char buf[256];
    {
        SyslogCapture log;
        // A size of 0 is accepted only together with a null buffer.
        EXPECT_EQ(VEMOMTDGetPartitionInfo("/dev/mtd5", buf, 0, &total), -1);
        EXPECT_TRUE(HasFunctionLine(log, "VEMOMTDGetPartitionInfo", "parameter error")) << log.Joined();
        EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    }
    // No end record: the read past the records comes up short.
    WriteFile("/dev/mtd5", FisRecord("RedBoot", 0, kBlock, 10) + std::string(100, 'x'));
    {
        SyslogCapture log;
        // After the one record of 256 bytes only 100 are left for the next. A short read is no
        // system error, hence errno 0 in the message.
        EXPECT_EQ(VEMOMTDGetPartitionInfo("/dev/mtd5", nullptr, 0, &total), -1);
        EXPECT_TRUE(HasFunctionLine(log, "VEMOMTDGetPartitionInfo", "failed to read from /dev/mtd5(errno = 0)"))
            << log.Joined();
    }
    SyslogCapture log;
    EXPECT_EQ(VEMOMTDGetPartitionInfo("/dev/nothing", nullptr, 0, &total), -1);
    EXPECT_TRUE(HasFunctionLine(log, "VEMOMTDGetPartitionInfo", "fail to open mtd device, errno = 2"));
    // The total is required even when records are only counted.
    EXPECT_EQ(VEMOMTDGetPartitionInfo("/dev/mtd5", nullptr, 0, nullptr), -1);
}

TEST_F(MtdDevice, GeometryEraseAndLock)
{
    VEMOMTDInfo info;
    ASSERT_EQ(VEMOMTDGetDeviceInfo("/dev/mtd2", &info, sizeof info), 0);
    EXPECT_EQ(info.size, 6 * kBlock);
    EXPECT_EQ(info.erasesize, kBlock);
    {
        SyslogCapture log;
        // The caller's buffer size is checked: 31 is refused where sizeof info is accepted.
        EXPECT_EQ(VEMOMTDGetDeviceInfo("/dev/mtd2", &info, 31), -1);
        EXPECT_TRUE(HasFunctionLine(log, "VEMOMTDGetDeviceInfo", "parameter error"));
    }

    // Locked: the erase is refused and logged.
    {
        SyslogCapture log;
        EXPECT_EQ(VEMOMTDErasePartition("/dev/mtd2"), -1);
        // errno 30 is EROFS, the emulation's answer for a locked partition.
        EXPECT_TRUE(HasText(log, "Could not erase MTD device: /dev/mtd2, errno = 30")) << log.Joined();
        EXPECT_EQ(ReadFile("/dev/mtd2").value().substr(0, 10), box_["rd.gz"].image.substr(0, 10));
    }
    // Any lock value but 1 unlocks.
    ASSERT_EQ(VEMOMTDILock("/dev/mtd2", 2), 0);
    EXPECT_FALSE(Emulation().parts[2].locked);
    ASSERT_EQ(VEMOMTDILock("/dev/mtd2", 1), 0);
    EXPECT_TRUE(Emulation().parts[2].locked);
    ASSERT_EQ(VEMOMTDUnlock("/dev/mtd2"), 0);
    // The same erase that failed above works once the partition is unlocked, and it clears all six
    // blocks.
    ASSERT_EQ(VEMOMTDErasePartition("/dev/mtd2"), 0);
    EXPECT_EQ(ReadFile("/dev/mtd2").value(), std::string(6 * kBlock, '\xFF'));

    SyslogCapture log;
    EXPECT_EQ(VEMOMTDErasePartition(nullptr), -1);
    EXPECT_EQ(VEMOMTDILock("/dev/none", 1), -1);
    EXPECT_TRUE(HasFunctionLine(log, "VEMOMTDILock", "fail to open mtd device /dev/none, errno = 2"));
}

TEST_F(MtdDevice, PartitionSizeAndFisEntryRequests)
{
    const Part &z = box_["zImage"];
    // The start stays and the last block is given up, which leaves it free between zImage and
    // rd.gz.
    ASSERT_EQ(VEMOMTDModifyPartitionSize("/dev/mtd1", z.start, z.size - kBlock), 0);
    VEMOMTDInfo info;
    ASSERT_EQ(VEMOMTDGetDeviceInfo("/dev/mtd1", &info, sizeof info), 0);
    EXPECT_EQ(info.size, z.size - kBlock);
    {
        SyslogCapture log;
        // One block more than the original size would reach into rd.gz: errno 16 is EBUSY.
        EXPECT_EQ(VEMOMTDModifyPartitionSize("/dev/mtd1", z.start, z.size + kBlock), -1);
        EXPECT_TRUE(HasText(log, "Failed to set the mtd info of /dev/mtd1 by ioctl, errno = 16")) << log.Joined();
    }

    // The name is cut to 15 characters and a NUL.
    VEMOMTDFISEntry e = {};
    // The entry was zeroed, so the six characters copied are followed by a NUL.
    memcpy(e.name, "zImage", 6);
    e.flash_base = z.start;
    e.size = z.size - kBlock;
    e.data_length = 0x4242;
    ASSERT_EQ(VEMOMTDModifyFISEntry("/dev/mtd5", &e), 0);
    EXPECT_EQ(ReadDirectory()[1], (FisEntry{"zImage", z.start, z.size - kBlock, 0x4242}));
    // Cut to 15 characters this is "RedBoot Config!", which differs from the record "RedBoot
    // Config", so no entry is found and errno is 2 (ENOENT).
    memcpy(e.name, "RedBoot Config!!", 16);  // no NUL in its 16 bytes
    SyslogCapture log;
    EXPECT_EQ(VEMOMTDModifyFISEntry("/dev/mtd5", &e), -1);
    EXPECT_TRUE(HasText(log,
                        "VEMOMTDModifyFISEntry: Failed to set the mtd info of /dev/mtd5 by ioctl, "
                        "errno = 2"))
        << log.Joined();
}
