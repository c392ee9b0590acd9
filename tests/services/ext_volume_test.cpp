// Volumes of USB, SD and eSATA disks over real mounts in the sandbox: tmpfs
// mounts named after the disks' partitions, an overlay whose options read
// "corrupt", and an NTFS image mounted through ntfs-3g.
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "ext_fixtures.h"
#include "private/vemo_run.h"
#include "testkit.h"
#include "vemo_ext_volume.h"
#include "vemo_fs.h"
#include "vemo_usb.h"
#include "vemo_volume.h"
#include "vlibc_error.h"

using namespace vemo::test;

// The share database is built with the shipped scrambler key.
static ::testing::Environment *const g_shipped_config =
    ::testing::AddGlobalTestEnvironment(new vemo::test::ShippedConfigEnvironment);

namespace {

// Deleter for blocks from calloc: such memory must go back through free, because the delete that
// unique_ptr uses by default doesn't match it.
struct Free {
    void operator()(void *p) const { free(p); }
};

// The record is zero-filled, so a test that sets only some fields reads 0 or an empty string in
// the others. VolumeMountVolPartsAppend relies on this when it fills six entries by hand. The
// returned pointer owns the block.
std::unique_ptr<VOLUME_PARTS_INFO, Free> NewParts()
{
    return std::unique_ptr<VOLUME_PARTS_INFO, Free>(
        static_cast<VOLUME_PARTS_INFO *>(calloc(1, sizeof(VOLUME_PARTS_INFO))));
}

// Changes the flags of a mount that already exists. With MS_REMOUNT the kernel ignores the source
// and the type, so both stay null. ASSERT_EQ in a void helper leaves only the helper: the calling
// test runs on after a failure.
void Remount(const char *path, unsigned long flags)
{
    ASSERT_EQ(mount(nullptr, path, nullptr, MS_REMOUNT | flags, nullptr), 0) << path;
}

// An overlay of the disk's partition whose options hold "corrupt" (its
// lower directory is named so).
void MountCorrupt(const std::string &source, const std::string &dir)
{
    // The lower directory is only read, so all these overlays can share it. The upper and work
    // directories belong to one overlay and must lie on the same file system. `source` starts with
    // a slash, so "/dev/sdj1" gives /tmp/ov/up/dev/sdj1 and /tmp/ov/work/dev/sdj1.
    MakeDirs("/tmp/ov/corrupt");
    MakeDirs("/tmp/ov/up" + source);
    MakeDirs("/tmp/ov/work" + source);
    MakeDirs(dir);
    const std::string opts = "lowerdir=/tmp/ov/corrupt,upperdir=/tmp/ov/up" + source + ",workdir=/tmp/ov/work" + source;
    // An overlay takes no device: the source is only a label that appears in the mount table. That
    // is how the mount passes for the disk's partition without a real block device behind it.
    ASSERT_EQ(mount(source.c_str(), dir.c_str(), "overlay", 0, opts.c_str()), 0) << strerror(errno);
}

// Fills `blocks` blocks of 4096 bytes of the file system at `dir`.
void Fill(const std::string &dir, int blocks)
{
    // The cast comes before the multiplication so that the product is computed in size_t rather
    // than int. 700 blocks write 2,867,200 bytes.
    WriteFile(dir + "/fill", std::string(static_cast<size_t>(blocks) * 4096, 'x'));
}

}  // namespace

// The table must hold a usable disk name for the result to be 1. One-letter names, blank lines and
// a bare "=" give 0, while "sdh" counts even when it is indented and followed by "=/dev/sdh".
TEST(SataDevEnum, TablesWithAndWithoutDisks)
{
    const struct {
        const char *table;  // nullptr: no /tmp/satatab
        int expected;
    } cases[] = {
        {nullptr, 0}, {"", 0}, {"a\nb=1\n \t\n=\n", 0}, {"sdg\n", 1}, {"x\n\tsdh=/dev/sdh\n", 1},
    };
    for (auto &c : cases) {
        // The table of the previous case is still on disk, so each case has to replace it or
        // remove it. Without the unlink a null case would read whatever was left there.
        if (c.table) WriteFile("/tmp/satatab", c.table);
        else unlink("/tmp/satatab");
        EXPECT_EQ(sata_dev_enum(), c.expected) << (c.table ? c.table : "(none)");
    }
}

// The disks cover four states: sdg is mounted, sdh has an image but no mount, sdj has an overlay
// marked corrupt, and sdk has no image at all. The call returns 0 for all four, so a caller has to
// look at the status to tell them apart.
TEST(SataGetVolInfo, MountedUnmountedAndCorruptDisks)
{
    // The eSATA mask 0x40 has only bit 6 set, which is sdg counting from sda as bit 0. The disks
    // sdh, sdj and sdk are outside it and are still expected to be answered.
    ext_fixtures::WritePortConfig();
    for (const char *d : {"sdg", "sdh", "sdj"}) ext_fixtures::MakeDisk(d);
    // An expansion-unit disk's partition is mounted first: it is not sdg's.
    MountTmpfs("/volumeSATA9/satashare9-1", 1 << 20, "/dev/sdga1");
    // 4096000 bytes are exactly 1000 blocks of 4096. The mount has to come before Fill, or the
    // data would land in the directory underneath and leave the tmpfs empty.
    MountTmpfs("/volumeSATA1/satashare1", 4096000, "/dev/sdg1");
    Fill("/volumeSATA1/satashare1", 700);
    MountCorrupt("/dev/sdj1", "/volumeSATA3/satashare3");
    // The first eSATA share in the database's order whose folder lies on the
    // mount point wins; a folder that only begins with the mount point's
    // text is not on it, nor is a share of an internal volume.
    ext_fixtures::WriteShares({{"a_local", "/volume1/a_local"},
                               {"other", "/volumeSATA1/satashare10"},
                               {"esata_first", "/volumeSATA1/satashare1/sub"},
                               {"esata_second", "/volumeSATA1/satashare1"}});

    // One record serves all the calls below without being cleared in between, so each call must
    // overwrite what the previous one left.
    EXT_VOLUME_INFO v;
    ASSERT_EQ(sata_get_vol_info("sdg", &v), 0);
    EXPECT_STREQ(v.szMountPoint, "/volumeSATA1/satashare1");
    EXPECT_STREQ(v.szFsType, "tmpfs");
    EXPECT_STREQ(v.szDisplayName, "External SATA Disk");
    EXPECT_STREQ(v.szShareName, "esata_first");
    EXPECT_STREQ(v.szSharePath, "/volumeSATA1/satashare1/sub");
    EXPECT_EQ(v.status, EXT_VOLUME_STATUS_GOOD);
    // 1000 blocks of 4096 bytes, 300 available.
    EXPECT_EQ(v.ullTotalMB, 4u);
    // The total of 4,096,000 bytes is about 3.9 MiB and is expected as 4. The 700 filled blocks
    // are about 2.7 MiB and are expected as 2, so the used figure is not rounded to the nearest
    // MiB. It agrees with both the total and the 1.17 MiB available being rounded up and then
    // subtracted: 4 - 2 = 2.
    EXPECT_EQ(v.ullUsedMB, 2u);

    // Attached, not mounted; and a disk that cannot be read.
    ASSERT_EQ(sata_get_vol_info("sdh", &v), 0);
    EXPECT_STREQ(v.szDisplayName, "External SATA Disk");
    // The record still held sdg's mount point, share and sizes before this call. The empty strings
    // and the zero total therefore also show that an unmounted disk clears old results.
    EXPECT_STREQ(v.szMountPoint, "");
    EXPECT_STREQ(v.szShareName, "");
    EXPECT_EQ(v.ullTotalMB, 0u);
    EXPECT_EQ(v.status, EXT_VOLUME_STATUS_GOOD);
    // No image was made for sdk. The failure is reported through the status, while the return
    // value stays 0 and the display name is still filled in.
    ASSERT_EQ(sata_get_vol_info("sdk", &v), 0);
    EXPECT_EQ(v.status, EXT_VOLUME_STATUS_CRASHED);
    EXPECT_STREQ(v.szDisplayName, "External SATA Disk");

    ASSERT_EQ(sata_get_vol_info("sdj", &v), 0);
    EXPECT_STREQ(v.szFsType, "overlay");
    EXPECT_EQ(v.status, EXT_VOLUME_STATUS_CORRUPT);
    // The mount is found, but none of the shares written above has its folder under /volumeSATA3,
    // so the name stays empty.
    EXPECT_STREQ(v.szShareName, "");

    // The error code is set to 0 first, so a code left by an earlier call cannot satisfy the check
    // after the null argument.
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(sata_get_vol_info(nullptr, &v), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    EXPECT_EQ(sata_get_vol_info("sdg", nullptr), -1);
}

// The kernel lists an ntfs-3g mount of a block device as type "fuseblk". The volume must still be
// reported as "ntfs".
TEST(SataGetVolInfo, NtfsThroughFuseblkReadsNtfs)
{
    // Both kinds of device must exist before they are used: the loop device carries the image and
    // ntfs-3g talks to the kernel through the FUSE device.
    AddLoopDevices();
    AddFuseDevice();
    // This image stands for the whole disk only. The file system of its partition comes from a
    // separate image, which is reached through the /dev/sdg1 node made below.
    ext_fixtures::MakeDisk("sdg");
    disk_fixtures::MakeImage("/tmp/ntfs.img", 16 << 20);
    // The target is a regular file and not a block device, which mkntfs refuses unless it is
    // forced with -F. The -f option selects a quick format.
    ASSERT_EQ(vemo::RunCommand({"mkntfs", "-q", "-F", "-f", "/tmp/ntfs.img"}), 0);
    LoopDevice loop("/tmp/ntfs.img");
    ASSERT_TRUE(loop.Ok());
    // Major number 7 belongs to the loop driver, so this node opens the attached image. Giving it
    // the name /dev/sdg1 makes the mount table show a partition of sdg.
    ASSERT_EQ(mknod("/dev/sdg1", S_IFBLK | 0600, makedev(7, loop.Number())), 0);
    MakeDirs("/volumeSATA1/satashare1");
    ASSERT_EQ(vemo::RunCommand({"ntfs-3g", "/dev/sdg1", "/volumeSATA1/satashare1"}), 0);

    EXT_VOLUME_INFO v;
    // This check and those after it use EXPECT, not ASSERT, because an early return would skip the
    // unmount at the end.
    EXPECT_EQ(sata_get_vol_info("sdg", &v), 0);
    EXPECT_STREQ(v.szMountPoint, "/volumeSATA1/satashare1");
    EXPECT_STREQ(v.szFsType, "ntfs");
    EXPECT_EQ(v.status, EXT_VOLUME_STATUS_GOOD);
    EXPECT_GT(v.ullTotalMB, 0u);
    // The unmount has to happen before `loop` goes out of scope at the closing brace, as the
    // mounted file system still holds the loop device open.
    umount2("/volumeSATA1/satashare1", 0);
}

namespace {

// The expected values of one entry in the parts array. A partNum of -1 means that the disk was
// mounted as a whole, as with /dev/sdr, so there is no partition number.
struct PartCase {
    int partNum;
    const char *share, *sharePath;
    const char *display;  // nullptr: not checked
};

// The expected view of one disk through both calls: the upper fields and `parts` for
// volume_parts_info_get_by_dev, the last three for the single volume. A number of -1 stands for a
// disk missing from the number tables.
struct Layout {
    const char *dev;
    int kind;
    int number, status;
    const char *name;
    std::vector<PartCase> parts;
    // VEMODiskUSBDevGetVolInfo of the disk (USB only; share nullptr: not asked).
    const char *volShare, *volSharePath, *volDisplay;
};

// Builds the whole setting for two tests: port masks, numbers, images, share map and mounts.
// Numbers and mount points disagree on purpose for some disks, so a result shows which of the two
// it was taken from.
void MountLayouts()
{
    ext_fixtures::WritePortConfig();
    // The disk sdy has number 10 but is mounted under /volumeUSB8, and number 8 belongs to the
    // unmounted sdz. The disk sdx is mounted under /volumeUSB9 and is left out here, so it has no
    // number.
    ext_fixtures::WriteNumbers(
        {{"sdq", 1}, {"sdr", 2}, {"sds", 12}, {"sdt", 13}, {"sdu", 5}, {"sdv", 6}, {"sdw", 7}, {"sdy", 10}, {"sdz", 8}},
        {{"sdg", 1}, {"sdh", 2}});
    for (const char *d : {"sdq", "sdr", "sds", "sdt", "sdu", "sdv", "sdw", "sdx", "sdy", "sdp", "sdg", "sdh"})
        ext_fixtures::MakeDisk(d);
    // This flag turns sdu into a card reader. Its number is 5, yet its name becomes "SD Card 1"
    // and its share "sdshare1-3", so cards are not named by the disk's number.
    WriteFile("/sys/block/sdu/device/vemo_cardreader", "1\n");
    ext_fixtures::MakeBackupDisk("sdz", "b");
    // Map entries are keyed by GUID and partition: sdq's whole-disk key and
    // another partition's key name none of its two partitions.
    ext_fixtures::WriteShares({}, {{"GUID-sdv|1", {"photos", "/volumeUSB6/usbshare6-1"}},
                                   {"GUID-sdw|", {"music", "/volumeUSB7/usbshare"}},
                                   {"GUID-sdq|", {"wrongwhole", "/volumeUSB1/usbshare1"}},
                                   {"GUID-sdq|3", {"wrongpart", "/volumeUSB1/usbshare1-3"}}});

    // The sources without a trailing digit are whole-disk mounts. The entry for sdga1 stands
    // before the one for sdg2, so a match on the mere prefix "/dev/sdg" would pick up the wrong
    // disk first.
    const std::pair<const char *, const char *> mounts[] = {
        {"/dev/sdq1", "/volumeUSB1/usbshare1-1"},    {"/dev/sdq2", "/volumeUSB1/usbshare1-2"},
        {"/dev/sdr", "/volumeUSB2/usbshare"},        {"/dev/sds", "/volumeUSB12/usbshare"},
        {"/dev/sdt", "/volumeUSB13/data"},           {"/dev/sdu3", "/volumeUSB5/usbshare5-3"},
        {"/dev/sdv1", "/volumeUSB6/usbshare6-1"},    {"/dev/sdw", "/volumeUSB7/usbshare"},
        {"/dev/sdx1", "/volumeUSB9/usbshare9-1"},    {"/dev/sdy1", "/volumeUSB8/usbbackup"},
        {"/dev/sdga1", "/volumeSATA9/satashare9-1"}, {"/dev/sdg2", "/volumeSATA1/satashare1-2"},
        {"/dev/sdh1", "/volumeSATA/data"},
    };
    // Each mount is 4 MiB and stays empty, which gives the total of 4 and the used size of 0
    // expected for each partition.
    for (auto &[source, dir] : mounts) MountTmpfs(dir, 4 << 20, source);
}

}  // namespace

// Two views of the same disks are compared. The parts view names a disk by its number from the
// tables, while the single-volume view of a mounted disk follows the mount point: sdy is "USB Disk
// 10" in the first and "USB Disk 8" in the second.
TEST(ExtVolumeParts, PartitionsAndVolumesOfMountLayouts)
{
    MountLayouts();
    // clang-format off
    const Layout layouts[] = {
        {"sdq", EXT_VOLUME_KIND_USB, 1, 0, "USB Disk 1",
         {{1, "usbshare1-1", "/volumeUSB1/usbshare1-1", "USB Disk 1 Partition 1"},
          {2, "usbshare1-2", "/volumeUSB1/usbshare1-2", "USB Disk 1 Partition 2"}},
         "usbshare1-1", "/volumeUSB1/usbshare1-1", "USB Disk 1"},
        {"sdr", EXT_VOLUME_KIND_USB, 2, 0, "USB Disk 2",
         {{-1, "usbshare2", "/volumeUSB2/usbshare", "USB Disk 2"}},
         "usbshare2", "/volumeUSB2/usbshare", "USB Disk 2"},
        // The whole volume number, not its last digit.
        {"sds", EXT_VOLUME_KIND_USB, 12, 0, "USB Disk 12",
         {{-1, "usbshare12", "/volumeUSB12/usbshare", "USB Disk 12"}},
         "usbshare12", "/volumeUSB12/usbshare", "USB Disk 12"},
        // No share word in the mount point: named by the volume number.
        {"sdt", EXT_VOLUME_KIND_USB, 13, 0, "USB Disk 13",
         {{-1, "usbshare13", "/volumeUSB13/data/usbshare", "USB Disk 13"}},
         "usbshare13", "/volumeUSB13/data/usbshare", "USB Disk 13"},
        {"sdu", EXT_VOLUME_KIND_USB, 5, 0, "SD Card 1",
         {{3, "sdshare1-3", "/volumeUSB5/usbshare5-3", "SD Card 1 Partition 3"}},
         "usbshare5-3", "/volumeUSB5/usbshare5-3", "USB Disk 5"},
        // Share map entries by GUID and partition.
        {"sdv", EXT_VOLUME_KIND_USB, 6, 0, "USB Disk 6",
         {{1, "photos", "/volumeUSB6/usbshare6-1", "USB Disk 6 Partition 1"}},
         "photos", "/volumeUSB6/usbshare6-1", "USB Disk 6"},
        {"sdw", EXT_VOLUME_KIND_USB, 7, 0, "USB Disk 7",
         {{-1, "music", "/volumeUSB7/usbshare", "USB Disk 7"}},
         "music", "/volumeUSB7/usbshare", "USB Disk 7"},
        // No number known for the disk.
        {"sdx", EXT_VOLUME_KIND_USB, -1, EXT_VOLUME_STATUS_CRASHED, "USB Disk ",
         {{1, "usbshare9-1", "/volumeUSB9/usbshare9-1", nullptr}},
         "usbshare9-1", "/volumeUSB9/usbshare9-1", "USB Disk 9"},
        {"sdy", EXT_VOLUME_KIND_USB, 10, 0, "USB Disk 10",
         {{1, "usbbackup10", "/volumeUSB8/usbbackup", "USB Disk 10 Partition 1"}},
         "usbbackup", "/volumeUSB8/usbbackup", "USB Disk 8"},
        // /dev/sdga1 is not sdg's.
        {"sdg", EXT_VOLUME_KIND_ESATA, 1, 0, "External SATA Disk1",
         {{2, "satashare1-2", "/volumeSATA1/satashare1-2", "External SATA Disk1 Partition 2"}},
         nullptr, nullptr, nullptr},
        // No share word and no volume number: nothing follows "satashare".
        {"sdh", EXT_VOLUME_KIND_ESATA, 2, 0, "External SATA Disk2",
         {{1, "satashare", "/volumeSATA/data/satashare", "External SATA Disk2 Partition 1"}},
         nullptr, nullptr, nullptr},
    };
    // clang-format on
    auto info = NewParts();
    for (const Layout &l : layouts) {
        SCOPED_TRACE(l.dev);
        // The same record is reused for each disk, so entries of the previous one must not show
        // through. After sdq with two partitions, sdr has to report just one.
        ASSERT_EQ(volume_parts_info_get_by_dev(l.dev, info.get(), l.kind), 0);
        EXPECT_EQ(info->number, l.number);
        // Only sdx expects a non-zero status. Its image is readable and its partition is good, but
        // without a number the disk as a whole counts as crashed.
        EXPECT_EQ(info->status, l.status);
        EXPECT_STREQ(info->szName, l.name);
        // The disk sdy is mounted on a directory called usbbackup and still expects 0: its image
        // carries no backup tag, and the name of the mount point does not make it a backup disk.
        EXPECT_EQ(info->isBackup, 0);
        // This is the size of the 16 MiB disk image, not of the 4 MiB file system mounted for the
        // partition.
        EXPECT_EQ(info->ullSizeMB, 16u);
        // A wrong count has to stop the test here, because the loop below indexes the parts array
        // by the expected number of entries.
        ASSERT_EQ(info->nParts, static_cast<int>(l.parts.size()));
        for (size_t i = 0; i < l.parts.size(); ++i) {
            const VOLUME_PART_INFO &p = info->parts[i];
            EXPECT_EQ(p.partNum, l.parts[i].partNum);
            // A share map entry wins over the built name when both GUID and partition match. For
            // sdv the key "GUID-sdv|1" gives "photos". For sdq the keys "GUID-sdq|" and
            // "GUID-sdq|3" match neither partition 1 nor 2, so the names stay "usbshare1-1" and
            // "usbshare1-2".
            EXPECT_STREQ(p.szShareName, l.parts[i].share);
            EXPECT_STREQ(p.szSharePath, l.parts[i].sharePath);
            if (l.parts[i].display) {
                EXPECT_STREQ(p.szDisplayName, l.parts[i].display);
            }
            EXPECT_STREQ(p.szFsType, "tmpfs");
            EXPECT_EQ(p.ullTotalMB, 4u);
            EXPECT_EQ(p.ullUsedMB, 0u);
            EXPECT_EQ(p.status, EXT_VOLUME_STATUS_GOOD);
            EXPECT_EQ(p.valid, 1);
            // This compares addresses, not texts: the array of names points into the parts of the
            // same record. The pointers end with the record, and a plain copy of the struct would
            // still point into the original.
            EXPECT_EQ(info->rgszShareName[i], p.szShareName);
        }
        if (!l.volShare) continue;
        EXT_VOLUME_INFO v;
        // With several partitions mounted, the volume is the first one: sdq gives "usbshare1-1".
        // The card reader is not treated specially here, so sdu is "USB Disk 5" with the share
        // "usbshare5-3".
        ASSERT_EQ(VEMODiskUSBDevGetVolInfo(l.dev, &v), 0);
        EXPECT_STREQ(v.szShareName, l.volShare);
        EXPECT_STREQ(v.szSharePath, l.volSharePath);
        EXPECT_STREQ(v.szDisplayName, l.volDisplay);
        EXPECT_EQ(v.ullTotalMB, 4u);
        EXPECT_EQ(v.status, EXT_VOLUME_STATUS_GOOD);
    }

    // An unmounted backup disk prepared with FAT32.
    ASSERT_EQ(volume_parts_info_get_by_dev("sdz", info.get(), EXT_VOLUME_KIND_USB), 0);
    // The record still holds the one partition of sdh from the last round of the loop, so 0 also
    // shows that the count is reset.
    EXPECT_EQ(info->nParts, 0);
    EXPECT_EQ(info->isBackup, 1);
    // No FAT file system is ever made on the image and nothing is mounted. The partition type "b"
    // in the DOS table is the only sign of FAT32.
    EXPECT_STREQ(info->szFsType, "vfat");
    EXPECT_EQ(info->status, 0);
    EXPECT_STREQ(info->szName, "USB Disk 8");
    EXT_VOLUME_INFO v;
    ASSERT_EQ(VEMODiskUSBDevGetVolInfo("sdz", &v), 0);
    // Without a mount point to take a number from, the name uses number 8 from the tables. The
    // disk sdp below has neither and falls back to the fixed crashed name.
    EXPECT_STREQ(v.szDisplayName, "USB Disk 8");
    EXPECT_STREQ(v.szMountPoint, "");
    EXPECT_EQ(v.status, 0);
    // Neither mounted nor numbered.
    ASSERT_EQ(VEMODiskUSBDevGetVolInfo("sdp", &v), 0);
    EXPECT_STREQ(v.szDisplayName, "USB Crashed disk");
    EXPECT_EQ(v.status, EXT_VOLUME_STATUS_CRASHED);
}

// A fault in one partition and a fault in the disk are kept apart: a corrupt partition shows in
// its own entry, an unreadable disk in the status of the whole record.
TEST(ExtVolumeParts, UnreadableDisksAndFailures)
{
    MountLayouts();
    MountCorrupt("/dev/sdq3", "/volumeUSB1/usbshare1-3");
    // The tmpfs uses /dev/sdr only as a label, so removing the node leaves the mount in place.
    unlink("/dev/sdr");  // mounted, but the disk cannot be read

    auto info = NewParts();
    ASSERT_EQ(volume_parts_info_get_by_dev("sdq", info.get(), EXT_VOLUME_KIND_USB), 0);
    // MountLayouts gave sdq two partitions and the overlay adds the third. The count must be right
    // before parts[2] is read.
    ASSERT_EQ(info->nParts, 3);
    EXPECT_EQ(info->parts[2].status, EXT_VOLUME_STATUS_CORRUPT);
    EXPECT_EQ(info->parts[2].partNum, 3);

    ASSERT_EQ(volume_parts_info_get_by_dev("sdr", info.get(), EXT_VOLUME_KIND_USB), 0);
    EXPECT_EQ(info->status, EXT_VOLUME_STATUS_CRASHED);
    // The size comes from the disk itself and is therefore 0, while the mounted partition is still
    // listed.
    EXPECT_EQ(info->ullSizeMB, 0u);
    EXPECT_EQ(info->nParts, 1);
    EXT_VOLUME_INFO v;
    ASSERT_EQ(VEMODiskUSBDevGetVolInfo("sdr", &v), 0);
    EXPECT_EQ(v.status, EXT_VOLUME_STATUS_CRASHED);
    // The total is still read from the mounted file system, although the status is that of the
    // unreadable disk.
    EXPECT_EQ(v.ullTotalMB, 4u);

    SyslogCapture log;
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(volume_parts_info_get_by_dev(nullptr, info.get(), EXT_VOLUME_KIND_USB), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    EXPECT_EQ(volume_parts_info_get_by_dev("sdq", nullptr, EXT_VOLUME_KIND_USB), -1);
    EXPECT_EQ(VEMODiskUSBDevGetVolInfo(nullptr, &v), -1);
    EXPECT_EQ(VEMODiskUSBDevGetVolInfo("sdq", nullptr), -1);
}

// A result of 1 means ready. A missing table gives 0 and a log entry, but a disk missing from an
// existing table (sdw) is ready. Of the listed states only "done" is ready, and quotes around a
// value make no difference: sdv is still being formatted.
TEST(VolumeUsbDiskStatus, ReadyAndBeingPrepared)
{
    SyslogCapture log;
    EXPECT_EQ(volume_usb_disk_status_get("sdq"), 0);  // no table
    EXPECT_TRUE(log.Contains("Failed to get usb disk [sdq] status"));
    WriteFile("/tmp/usbdiskapplying", "sdq=fail\nsdr=fsck\nsds=formatting\nsdt=init\nsdu=done\nsdv=\"formatting\"\n");
    const struct {
        const char *dev;
        int ready;
    } cases[] = {{"sdq", 0}, {"sdr", 0}, {"sds", 0}, {"sdt", 0}, {"sdu", 1}, {"sdv", 0}, {"sdw", 1}};
    for (auto &c : cases) EXPECT_EQ(volume_usb_disk_status_get(c.dev), c.ready) << c.dev;
}

// The parts record is filled by hand, so its states and sizes can differ from the real mounts. The
// mounts decide which entries are listed, and the record supplies sizes and status.
TEST(VolumeMountVolPartsAppend, NodesOfMountedPartitions)
{
    WriteFile("/tmp/usbdiskapplying", "sdr=formatting\n");
    MountTmpfs("/volumeUSB1/usbshare1-1", 4 << 20, "/dev/sdq1");
    MountTmpfs("/volumeUSB1/usbshare1-2", 2 << 20, "/dev/sdq2");
    MountTmpfs("/volumeUSB1/usbshare1-4", 2 << 20, "/dev/sdq4");
    MountTmpfs("/mnt/elsewhere", 1 << 20, "/dev/sdq6");
    auto info = NewParts();
    // Sets only the fields this test needs. The mount point must name one of the mounts above for
    // the entry to be listed; the other fields stay zero from NewParts.
    auto part = [&](int i, const char *mount, int status, unsigned long long total, unsigned long long used) {
        VOLUME_PART_INFO &p = info->parts[i];
        snprintf(p.szMountPoint, sizeof p.szMountPoint, "%s", mount);
        p.status = status;
        p.ullTotalMB = total;
        p.ullUsedMB = used;
        p.valid = 1;
    };
    part(0, "/volumeUSB1/usbshare1-1", EXT_VOLUME_STATUS_GOOD, 4, 1);
    part(1, "/volumeUSB1/usbshare1-2", EXT_VOLUME_STATUS_CORRUPT, 2, 0);
    part(2, "/volumeUSB1/usbshare1-3", EXT_VOLUME_STATUS_GOOD, 2, 0);  // not mounted: skipped
    part(3, "/volumeUSB1/usbshare1-4", EXT_VOLUME_STATUS_CRASHED, 0, 0);
    part(4, "/mnt/elsewhere", EXT_VOLUME_STATUS_GOOD, 1, 0);  // no volume: the walk ends
    // A mounted, good partition placed behind the one that ends the walk. If the walk went on, its
    // path would appear a second time in the result.
    part(5, "/volumeUSB1/usbshare1-1", EXT_VOLUME_STATUS_GOOD, 4, 1);
    info->nParts = 6;

    SyslogCapture log;
    // A first argument of 0 sets no limit, and the null list means starting from nothing. New
    // nodes go in front, so the partitions come out in the reverse of their order in the record.
    VEMOVOLINFOLIST *list = volume_mount_vol_parts_append(0, nullptr, info.get(), "sdq");
    EXPECT_TRUE(log.Contains("Failed to check volume type: path = /mnt/elsewhere"));
    std::vector<std::string> paths;
    for (VEMOVOLINFOLIST *n = list; n; n = n->next) paths.emplace_back(n->szMountPath);
    ASSERT_EQ(paths, (std::vector<std::string>{"/volumeUSB1/usbshare1-4", "/volumeUSB1/usbshare1-2",
                                               "/volumeUSB1/usbshare1-1"}));
    // The check of the paths above has already proved that there are three nodes, so these
    // pointers can be followed without further tests.
    const VEMOVOLINFOLIST *p4 = list, *p2 = p4->next, *p1 = p2->next;
    EXPECT_EQ(p1->usable, 1);
    EXPECT_EQ(p2->usable, 0);  // corrupt
    EXPECT_EQ(p4->usable, 0);  // crashed
    EXPECT_EQ(p1->volNum, 1);
    EXPECT_EQ(p1->volType, VOLUME_TYPE_USB);
    EXPECT_EQ(p1->containerType, 0);
    EXPECT_EQ(p1->mounted, 1);
    EXPECT_EQ(p1->ullTotal, 4ull << 20);
    // Available is total less used from the record: (4 - 1) MiB in bytes. The tmpfs itself is
    // empty, so a figure read from the mount would be the full 4 MiB.
    EXPECT_EQ(p1->ullAvailable, 3ull << 20);
    EXPECT_EQ(p1->fsType, FS_TYPE_EXT3);  // tmpfs reports as the ext family
    // The node carries the disk name passed to the call, not the partition /dev/sdq1 that is
    // mounted there.
    EXPECT_STREQ(p1->szDevice, "sdq");
    volume_mount_vol_info_free(list);

    // Only the first; a disk being prepared is not usable.
    list = volume_mount_vol_parts_append(1, nullptr, info.get(), "sdr");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->next, nullptr);
    // The record is the same, and its first part is mounted and good. Only the disk name changed,
    // and sdr is listed as formatting, so that state alone makes the volume unusable.
    EXPECT_EQ(list->usable, 0);
    volume_mount_vol_info_free(list);
}

namespace {

// USB disks sdq (partitions 1 and 2, the second read-only), sdr (whole
// disk, being formatted) and sds (a backup disk); eSATA disks sdg (a
// backup disk), sdh (partition 1) and sdi (whole disk).
void MountVolumeBox()
{
    // The eSATA mask 0x1c0 sets bits 6, 7 and 8 for sdg, sdh and sdi. The shared fixture covers
    // sdg alone, so the file is written here directly.
    WriteFile("/etc.defaults/vemoinfo.conf",
              "internalportcfg=\"0xf\"\nesataportcfg=\"0x1c0\"\nusbportcfg=\"0xf0000\"\n");
    ext_fixtures::WriteNumbers({{"sdq", 1}, {"sdr", 2}, {"sds", 3}}, {{"sdg", 1}, {"sdh", 2}, {"sdi", 3}});
    for (const char *d : {"sdq", "sdr", "sdh", "sdi"}) ext_fixtures::MakeDisk(d);
    ext_fixtures::MakeBackupDisk("sds", "b");
    ext_fixtures::MakeBackupDisk("sdg", "7");
    for (const char *d : {"sdg", "sdh", "sdi", "sdq", "sdr", "sds"}) MakeDirs(std::string("/sys/block/") + d);
    // Each path ends in bus and device number and has to agree with the device list below: sdq at
    // 001/002 belongs to the record with Bus=01 and Dev#= 2.
    WriteFile("/tmp/usbtab", "sdq=/proc/bus/usb/001/002\nsdr=/proc/bus/usb/001/003\nsds=/proc/bus/usb/001/004\n");
    WriteFile("/tmp/satatab", "sdg\nsdh\nsdi\n");
    // The proc file system takes no new files, so a tmpfs must cover /proc/bus before the device
    // list is written into it.
    MountTmpfs("/proc/bus", 1 << 20);
    std::string devices;
    for (int dev : {2, 3, 4})
        devices += "T:  Bus=01 Lev=01 Prnt=01 Port=0" + std::to_string(dev) + " Cnt=01 Dev#=  " + std::to_string(dev) +
                   " Spd=480  MxCh= 0\n"
                   "P:  Vendor=0781 ProdID=5567 Rev= 1.00\n"
                   "I:* If#= 0 Alt= 0 #EPs= 2 Cls=08(stor.) Sub=06 Prot=50 Driver=usb-storage\n\n";
    WriteFile("/proc/bus/usb/devices", devices);
    WriteFile("/tmp/usbdiskapplying", "sdr=formatting\n");

    MountTmpfs("/volumeUSB1/usbshare1-1", 4 << 20, "/dev/sdq1");
    MountTmpfs("/volumeUSB1/usbshare1-2", 2 << 20, "/dev/sdq2");
    // The flag is set after mounting because MountTmpfs is given no flags. It makes the second
    // partition of sdq unusable while the first stays usable.
    Remount("/volumeUSB1/usbshare1-2", MS_RDONLY);
    MountTmpfs("/volumeUSB2/usbshare", 8 << 20, "/dev/sdr");
    MountTmpfs("/volumeSATA2/satashare2-1", 8 << 20, "/dev/sdh1");
    MountTmpfs("/volumeSATA/satashare", 16 << 20, "/dev/sdi");
}

// The expected values of one list node. The size is kept in MiB and shifted to bytes for the
// comparison.
struct NodeCase {
    const char *path;
    int volNum, volType, usable;
    unsigned long long totalMB;
    const char *device;
};

}  // namespace

// USB disks are added before eSATA disks and each new volume goes to the front, so the full list
// ends with the volume found first. The backup disks sds and sdg have no mount and do not appear.
TEST(VolumeMountVolAllEnum, ExternalVolumesInFrontUsableOrNot)
{
    MountVolumeBox();
    VEMOVOLINFOLIST *list = volume_mount_vol_all_enum(0, VOLUME_TYPE_USB | VOLUME_TYPE_SATA);
    // The volume number follows the mount point: /volumeSATA has no digits and gives 0, although
    // sdi has number 3 in the tables.
    const NodeCase expected[] = {
        {"/volumeSATA/satashare", 0, VOLUME_TYPE_SATA, 1, 16, "sdi"},
        {"/volumeSATA2/satashare2-1", 2, VOLUME_TYPE_SATA, 1, 8, "sdh"},
        {"/volumeUSB2/usbshare", 2, VOLUME_TYPE_USB, 0, 8, "sdr"},     // being formatted
        {"/volumeUSB1/usbshare1-2", 1, VOLUME_TYPE_USB, 0, 2, "sdq"},  // read-only
        {"/volumeUSB1/usbshare1-1", 1, VOLUME_TYPE_USB, 1, 4, "sdq"},
    };
    const VEMOVOLINFOLIST *n = list;
    for (const NodeCase &c : expected) {
        ASSERT_NE(n, nullptr) << c.path;
        EXPECT_STREQ(n->szMountPath, c.path);
        EXPECT_EQ(n->volNum, c.volNum) << c.path;
        EXPECT_EQ(n->volType, c.volType) << c.path;
        EXPECT_EQ(n->usable, c.usable) << c.path;
        EXPECT_EQ(n->mounted, 1) << c.path;
        EXPECT_EQ(n->ullTotal, c.totalMB << 20) << c.path;
        EXPECT_EQ(n->containerType, 0) << c.path;
        EXPECT_STREQ(n->szDevice, c.device) << c.path;
        n = n->next;
    }
    // Reaching the end here proves that there are exactly five nodes and that neither backup disk
    // added one.
    EXPECT_EQ(n, nullptr);
    volume_mount_vol_info_free(list);

    // Only the first volume found.
    list = volume_mount_vol_all_enum(1, VOLUME_TYPE_USB | VOLUME_TYPE_SATA);
    ASSERT_NE(list, nullptr);
    // The limit keeps the volume found first, which is the last node of the full list above.
    EXPECT_STREQ(list->szMountPath, "/volumeUSB1/usbshare1-1");
    EXPECT_EQ(list->next, nullptr);
    volume_mount_vol_info_free(list);

    // Only the first with a volume already listed: no USB disk is added.
    VEMOVOLINFOLIST *internal = static_cast<VEMOVOLINFOLIST *>(calloc(1, sizeof(VEMOVOLINFOLIST)));
    // One node already meets the limit of 1. It is allocated with calloc because the list function
    // frees it at the end together with anything added to it.
    snprintf(internal->szMountPath, sizeof internal->szMountPath, "%s", "/volume1");
    list = volume_mount_vol_usb_enum(1, internal);
    EXPECT_EQ(list, internal);
    EXPECT_EQ(list->next, nullptr);
    volume_mount_vol_info_free(list);

    // The eSATA walk alone goes on past the backup disk sdg.
    list = volume_mount_vol_sata_enum(0, nullptr);
    // Only sdh and sdi are mounted, which makes two. Stopping at sdg, the first disk in the table,
    // would give 0.
    int count = 0;
    for (n = list; n; n = n->next) ++count;
    EXPECT_EQ(count, 2);
    volume_mount_vol_info_free(list);
}
