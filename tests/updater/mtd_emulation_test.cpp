// The MTD layer on regular files: the NOR flash that simulated boxes and
// the tests run the updater on.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "flash_box.h"
#include "private/vemo_fd.h"

using namespace flash_test;
using namespace vemo::platform;
using vemo::test::ExpectGolden;
using vemo::test::ReadFile;
using vemo::test::WriteFile;

namespace {

// A failed open is reported with its path, but the test goes on with the invalid descriptor.
vemo::UniqueFd Open(const std::string &path, int flags = O_RDWR)
{
    vemo::UniqueFd fd(open(path.c_str(), flags));
    EXPECT_TRUE(fd.valid()) << path;
    return fd;
}

// The tests call the platform functions on open partition files and check the outcome from two
// sides: the bytes by reading the file again, and locks, places and fault counters through
// Emulation(), which gives the saved description.
class MtdEmulation : public ::testing::Test {
protected:
    void SetUp() override { box_.Install(); }
    FlashBox box_ = FlashBox::Standard();
};

}  // namespace

TEST_F(MtdEmulation, GeometryEraseLockAndBitClearingWrites)
{
    vemo::UniqueFd fd = Open("/dev/mtd1");
    MtdInfo info;
    ASSERT_EQ(MtdGetInfo(fd.get(), &info), 0);
    EXPECT_EQ(info.size, 6 * kBlock);
    EXPECT_EQ(info.erasesize, kBlock);

    // Locked partitions refuse erases and writes.
    MtdRange whole = {0, info.size};
    EXPECT_EQ(MtdErase(fd.get(), whole), -1);
    EXPECT_EQ(errno, EROFS);
    EXPECT_EQ(MtdWrite(fd.get(), "x", 1), -1);
    EXPECT_EQ(errno, EROFS);
    EXPECT_EQ(ReadFile("/dev/mtd1").value().substr(0, box_["zImage"].image.size()), box_["zImage"].image);

    ASSERT_EQ(MtdUnlock(fd.get(), whole), 0);
    // Erases cover whole blocks inside the partition.
    for (MtdRange bad : {MtdRange{0, 100}, MtdRange{1, kBlock}, MtdRange{0, 7 * kBlock}, MtdRange{0, 0}}) {
        EXPECT_EQ(MtdErase(fd.get(), bad), -1);
        EXPECT_EQ(errno, EINVAL);
    }
    // Only the second block, so that the first keeps old bytes and both kinds of write can be
    // tried below.
    ASSERT_EQ(MtdErase(fd.get(), {kBlock, kBlock}), 0);
    std::string after = ReadFile("/dev/mtd1").value();
    EXPECT_EQ(after.substr(kBlock, kBlock), std::string(kBlock, '\xFF'));
    EXPECT_EQ(after.substr(0, kBlock), box_["zImage"].image.substr(0, kBlock));

    // A write can only clear bits: over old bytes it leaves their AND.
    ASSERT_EQ(lseek(fd.get(), 0, SEEK_SET), 0);
    // The low four bits are ones and the high four zeros, so an old byte 0xA5 becomes 0x05: its
    // high bits are cleared and its low bits stay.
    std::string data(16, '\x0F');
    ASSERT_EQ(MtdWrite(fd.get(), data.data(), data.size()), 16);
    std::string head = ReadFile("/dev/mtd1").value().substr(0, 16);
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(static_cast<unsigned char>(head[i]), static_cast<unsigned char>(box_["zImage"].image[i]) & 0x0F);
    // Over erased bytes it stores them.
    ASSERT_EQ(lseek(fd.get(), kBlock, SEEK_SET), kBlock);
    std::string fresh = Pattern(300, 9);
    ASSERT_EQ(MtdWrite(fd.get(), fresh.data(), fresh.size()), 300);
    EXPECT_EQ(ReadFile("/dev/mtd1").value().substr(kBlock, 300), fresh);
    // A write starts at the descriptor's offset and moves it on by the bytes written.
    EXPECT_EQ(lseek(fd.get(), 0, SEEK_CUR), kBlock + 300);

    // At the end of the partition: cut short, then no room.
    ASSERT_EQ(lseek(fd.get(), 6 * kBlock - 4, SEEK_SET), 6 * kBlock - 4);
    // Four bytes are left, so four of the eight are written and the count says so. The offset is
    // then at the end, and the next write fails.
    EXPECT_EQ(MtdWrite(fd.get(), "abcdefgh", 8), 4);
    EXPECT_EQ(MtdWrite(fd.get(), "abcdefgh", 8), -1);
    EXPECT_EQ(errno, ENOSPC);
    // The file keeps the partition's size; a write past the end must not make it grow.
    EXPECT_EQ(ReadFile("/dev/mtd1").value().size(), 6u * kBlock);

    ASSERT_EQ(MtdLock(fd.get(), whole), 0);
    EXPECT_TRUE(Emulation().parts[1].locked);
    EXPECT_TRUE(Emulation().parts[2].locked);  // the others keep theirs
}

TEST_F(MtdEmulation, FaultCountersFailTheNextOperations)
{
    // Two erases and then one write are to fail.
    SetFaults("mtd2", 2, 1);
    vemo::UniqueFd fd = Open("/dev/mtd2");
    MtdRange whole = {0, 6 * kBlock};
    // Without the unlock the calls would fail with EROFS instead of the EIO looked for.
    ASSERT_EQ(MtdUnlock(fd.get(), whole), 0);
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(MtdErase(fd.get(), whole), -1);
        EXPECT_EQ(errno, EIO);
    }
    // A failed erase leaves the bytes.
    EXPECT_EQ(ReadFile("/dev/mtd2").value().substr(0, 64), box_["rd.gz"].image.substr(0, 64));
    // The third erase succeeds because the two faults are used up.
    EXPECT_EQ(MtdErase(fd.get(), whole), 0);
    EXPECT_EQ(MtdWrite(fd.get(), "ab", 2), -1);
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(MtdWrite(fd.get(), "ab", 2), 2);
    // The counters are spent in the description; other partitions have none.
    MtdEmuFlash flash = Emulation();
    EXPECT_EQ(flash.parts[2].erase_faults, 0u);
    EXPECT_EQ(flash.parts[2].write_faults, 0u);
    vemo::UniqueFd other = Open("/dev/mtd1");
    // The range of mtd2 fits here too: both partitions have six blocks.
    ASSERT_EQ(MtdUnlock(other.get(), whole), 0);
    EXPECT_EQ(MtdErase(other.get(), whole), 0);
}

TEST_F(MtdEmulation, MovedPartitionShowsTheFlashAtItsNewPlace)
{
    const Part &z = box_["zImage"];
    const Part &rd = box_["rd.gz"];
    vemo::UniqueFd zfd = Open("/dev/mtd1");
    vemo::UniqueFd rfd = Open("/dev/mtd2");

    // Growing into the neighbour, misaligned, empty and off-flash places
    // are refused and change nothing.
    struct {
        // The start and size asked for, both in bytes from the beginning of the flash. A place
        // that is well formed but taken gives EBUSY; one that is no valid place at all gives
        // EINVAL.
        MtdGeometry g;
        int err;
    } refused[] = {
        {{z.start, z.size + kBlock}, EBUSY},
        {{z.start + 1, z.size}, EINVAL},
        {{z.start, 100}, EINVAL},
        {{z.start, 0}, EINVAL},
        {{box_.FlashSize(), kBlock}, EINVAL},
    };
    // Taken before the refused calls, so that any change by one of them is found, not only a
    // change to zImage.
    Snapshot before = Take();
    for (auto &r : refused) {
        EXPECT_EQ(MtdSetPartition(zfd.get(), r.g), -1);
        EXPECT_EQ(errno, r.err) << r.g.start << " " << r.g.size;
    }
    EXPECT_EQ(Take(), before);

    // zImage gives its last block away; rd.gz takes it: that block still
    // holds zImage's old bytes, as flash does.
    std::string zOld = ReadFile("/dev/mtd1").value();
    std::string rdOld = ReadFile("/dev/mtd2").value();
    // zImage must shrink first: as long as it holds the block, rd.gz cannot take it and would get
    // EBUSY.
    ASSERT_EQ(MtdSetPartition(zfd.get(), {z.start, z.size - kBlock}), 0);
    EXPECT_EQ(ReadFile("/dev/mtd1").value(), zOld.substr(0, z.size - kBlock));
    ASSERT_EQ(MtdSetPartition(rfd.get(), {rd.start - kBlock, rd.size + kBlock}), 0);
    // The start moved down by a block, so the block gained comes first and the old contents of
    // rd.gz follow it.
    EXPECT_EQ(ReadFile("/dev/mtd2").value(), zOld.substr(z.size - kBlock) + rdOld);
    MtdInfo info;
    ASSERT_EQ(MtdGetInfo(rfd.get(), &info), 0);
    EXPECT_EQ(info.size, rd.size + kBlock);

    // And back: the blocks return with the bytes they hold now.
    ASSERT_EQ(MtdSetPartition(rfd.get(), {rd.start, rd.size}), 0);
    ASSERT_EQ(MtdSetPartition(zfd.get(), {z.start, z.size}), 0);
    EXPECT_EQ(Take(), before);
}

TEST_F(MtdEmulation, FisEntryRewriteTouchesOnlyItsThreeFields)
{
    vemo::UniqueFd fd = Open("/dev/mtd5");
    std::string old = ReadFile("/dev/mtd5").value();
    MtdFisEntry e = {};
    strcpy(e.name, "rd.gz");
    e.flash_base = 0x70000;
    e.size = 0x80000;
    e.data_length = 0x12345;
    ASSERT_EQ(MtdSetFisEntry(fd.get(), e), 0);
    std::string now = ReadFile("/dev/mtd5").value();
    ASSERT_EQ(now.size(), old.size());
    // The expected directory is the old one with three values replaced, so a change to any other
    // byte fails the comparison.
    std::string expected = old;
    // rd.gz is the third record, so it begins at 2 * 256 = 512. Its base, size and data length are
    // little-endian words at 16, 24 and 32 in the record, that is at 528, 536 and 544.
    PutLe32(expected, 2 * 256 + 16, 0x70000);
    PutLe32(expected, 2 * 256 + 24, 0x80000);
    PutLe32(expected, 2 * 256 + 32, 0x12345);
    EXPECT_EQ(now, expected);
    ExpectGolden("fis_directory", now.substr(0, 8 * 256));  // the records and the end marker

    // Names compare whole; a missing one is an error; a write fault counts.
    strcpy(e.name, "rd");
    // "rd" is the beginning of "rd.gz" and still finds no record.
    EXPECT_EQ(MtdSetFisEntry(fd.get(), e), -1);
    EXPECT_EQ(errno, ENOENT);
    SetFaults("mtd5", 0, 1);
    strcpy(e.name, "zImage");
    EXPECT_EQ(MtdSetFisEntry(fd.get(), e), -1);
    EXPECT_EQ(errno, EIO);
    // Neither the missing name nor the write fault left a mark on the directory.
    EXPECT_EQ(ReadFile("/dev/mtd5").value(), expected);
}

// No box is installed here: the test writes the description and the partition files itself.
TEST(MtdEmulationFiles, DescriptionTextAndFilesThatAreNoFlash)
{
    // The description as a set-up script writes it: hexadecimal or decimal,
    // trailing columns optional.
    WriteFile("/dev/mtd-flash.conf",
              "# a box\nerasesize 0x1000\nflashsize 16384\n"
              "part mtd0 0 0x2000\npart mtd1 0x2000 8192 0x10 1 2 3\n");
    MtdEmuFlash flash;
    ASSERT_TRUE(MtdEmuLoad("/dev", &flash));
    EXPECT_EQ(flash.erasesize, 0x1000u);
    ASSERT_EQ(flash.parts.size(), 2u);
    // The optional columns behind start and size are, in order, data length, lock, erase faults
    // and write faults.
    EXPECT_EQ(flash.parts[1].datalen, 0x10u);
    EXPECT_TRUE(flash.parts[1].locked);
    EXPECT_EQ(flash.parts[1].erase_faults, 2u);
    EXPECT_EQ(flash.parts[1].write_faults, 3u);
    EXPECT_FALSE(flash.parts[0].locked);
    // What is saved must load again with the same values, fault counters included.
    ASSERT_TRUE(MtdEmuSave("/dev", flash));
    MtdEmuFlash again;
    ASSERT_TRUE(MtdEmuLoad("/dev", &again));
    EXPECT_EQ(again.parts[1].start, 0x2000u);
    EXPECT_EQ(again.parts[1].write_faults, 3u);

    // In turn: a key without its value, a hexadecimal prefix without digits, a name that leads out
    // of the directory, a negative size and an unknown key. Each one makes the whole load fail.
    for (const char *bad : {"erasesize\n", "part mtd0 0x\n", "part ../x 0 1\n", "flashsize -1\n", "colour red\n"}) {
        WriteFile("/dev/mtd-flash.conf", bad);
        EXPECT_FALSE(MtdEmuLoad("/dev", &flash)) << bad;
        EXPECT_EQ(errno, EINVAL) << bad;
    }

    // A file that no description names, and a directory, are no MTD device.
    WriteFile("/dev/mtd-flash.conf", "erasesize 4096\nflashsize 8192\npart mtd0 0 8192\n");
    WriteFile("/dev/mtd0", std::string(8192, '\xFF'));
    WriteFile("/tmp/plain", "abc");
    vemo::test::MakeDirs("/tmp/dir");
    for (const char *path : {"/tmp/plain", "/tmp/dir"}) {
        vemo::UniqueFd fd(open(path, O_RDONLY));
        MtdInfo info;
        EXPECT_EQ(MtdGetInfo(fd.get(), &info), -1) << path;
        // ENOTTY is what an ioctl gives on a file that is not its kind of device.
        EXPECT_EQ(errno, ENOTTY) << path;
    }
    vemo::UniqueFd fd(open("/dev/mtd0", O_RDONLY));
    MtdInfo info;
    // Reading the geometry needs no write access.
    EXPECT_EQ(MtdGetInfo(fd.get(), &info), 0);
}

TEST(MtdEmulationLayout, EightPartitionsFormatLayOutAndReport)
{
    MtdEmuFlash flash;
    flash.erasesize = 16384;
    // Eight partitions of eight blocks fill the flash exactly.
    flash.flashsize = 64 * 16384;
    for (int i = 0; i < 8; i++) {
        MtdEmuPartition p;
        p.name = "mtd" + std::to_string(i);
        p.start = i * 8 * 16384;
        p.size = 8 * 16384;
        p.datalen = 100 + i;
        flash.parts.push_back(p);
        WriteFile("/dev/" + p.name, Pattern(p.size, i));
    }
    ASSERT_TRUE(MtdEmuSave("/dev", flash));
    vemo::UniqueFd fd = Open("/dev/mtd0");
    // Two words for each of the eight partitions, size and then data length: partition i is at 2 *
    // i and 2 * i + 1, so words[15] is the data length of the last, 100 + 7.
    uint32_t words[16];
    ASSERT_EQ(MtdReadLayout(fd.get(), words), 0);
    EXPECT_EQ(words[0], 8u * 16384);
    EXPECT_EQ(words[15], 107u);

    // One unit more than the 64 of the flash.
    EXPECT_EQ(MtdFormat(fd.get(), 65), -1);
    EXPECT_EQ(errno, EINVAL);
    ASSERT_EQ(MtdFormat(fd.get(), 60), 0);
    // Formatting takes the partitions away: the file is still there but empty until MtdPartition
    // gives it a size.
    EXPECT_EQ(ReadFile("/dev/mtd3").value(), "");
    // These come to 61 units, one more than the 60 just formatted, though the flash itself has 64.
    uint32_t tooMany[8] = {10, 10, 10, 10, 10, 10, 1, 0};
    EXPECT_EQ(MtdPartition(fd.get(), tooMany), -1);
    EXPECT_EQ(errno, EINVAL);
    // 36 units in all. The counts differ, so a size given to the wrong partition would show.
    uint32_t counts[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(MtdPartition(fd.get(), counts), 0);
    ASSERT_EQ(MtdReadLayout(fd.get(), words), 0);
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(words[2 * i], counts[i] * 16384u);
        // A new partition holds no image yet, so the old lengths of 100 and up are gone.
        EXPECT_EQ(words[2 * i + 1], 0u);
        EXPECT_EQ(ReadFile("/dev/mtd" + std::to_string(i)).value(), std::string(counts[i] * 16384, '\xFF'));
    }
    // Partitions lie end to end in order: the seven before the last take 1 + 2 + ... + 7 = 28
    // units.
    EXPECT_EQ(Emulation().parts[7].start, 28u * 16384);
}
