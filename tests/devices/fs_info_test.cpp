// Mounted file systems: records, mount-point lists, the device behind a
// volume path and the unmounting of ISO, UDF and CIFS mounts, on real mounts
// of the sandbox (tmpfs, ext3 and ext4 on loop devices) and on a fixture
// mount table where the file-system kind cannot be mounted here.
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "private/vemo_run.h"
#include <memory>

#include "testkit.h"
#include "vemo_fs.h"
#include "vlibc_error.h"
#include "vlibc_szlist.h"

using namespace vemo::test;

namespace {

constexpr unsigned long long kMiB = 1024ULL * 1024ULL;

// Shows `table` as this process's mount table (/proc/mounts).
void FakeMountTable(const std::string &table)
{
    // Written before the mount because a bind needs an existing source file. A failed ASSERT here
    // leaves only this helper, so the calling test goes on with the real table.
    WriteFile("/tmp/fixture.mounts", table);
    char self[PATH_MAX];
    // Resolving the /proc/self link gives this process's numbered directory, so the bind covers
    // the table of this one pid. A child process that reads its own /proc/self/mounts still sees
    // the real one.
    ASSERT_NE(realpath("/proc/self/mounts", self), nullptr);
    ASSERT_EQ(mount("/tmp/fixture.mounts", self, nullptr, MS_BIND, nullptr), 0) << strerror(errno);
}

// Makes an ext3 or ext4 image and mounts it from a loop device, which
// detaches itself once the test is over.
std::unique_ptr<LoopDevice> MountExtImage(const std::string &type, const std::string &dir)
{
    AddLoopDevices();
    std::string image = "/tmp/" + type + ".img";
    // mkfs creates the image file itself at 16 MiB; -F lets it work on a plain file. The checks
    // are EXPECT because ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(vemo::RunCommand({"mkfs." + type, "-q", "-F", image, "16M"}), 0);
    auto loop = std::make_unique<LoopDevice>(image);
    MakeDirs(dir);
    EXPECT_EQ(vemo::RunCommand({"mount", "-t", type, loop->Path(), dir}), 0);
    // The caller has to keep the returned pointer for as long as it uses the mount, since the
    // LoopDevice object owns the device.
    return loop;
}

std::vector<std::string> ListItems(const SzList *p)
{
    // The strings are copied, so the result stays valid after the list is reset or freed.
    std::vector<std::string> out;
    for (int i = 0; i < p->nItem; ++i) out.emplace_back(VLIBCSzListGet(p, i));
    return out;
}

}  // namespace

TEST(FSInfo, TmpfsRecordsSizesDeviceAndAccess)
{
    // For tmpfs the mount source is free text, so each volume gets a name of its own that the
    // record must repeat as its device.
    MountTmpfs("/volume1", 64 * kMiB, "vol1src");
    MountTmpfs("/volume2/my share", 32 * kMiB, "blank src");
    MountTmpfs("/volume3", 16 * kMiB, "ro-src");
    // A remount changes the flags in place: /volume3 keeps its source and size and only turns
    // read-only.
    ASSERT_EQ(mount("ro-src", "/volume3", nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);

    FS_INFO *p = nullptr;
    ASSERT_EQ(FSInfoGet("/volume1", &p), 1);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->szPath, "/volume1");
    EXPECT_STREQ(p->szDevice, "vol1src");
    EXPECT_EQ(p->ullTotal, 64 * kMiB);
    // Only a lower bound, as the file system may use a little of its 64 MiB itself.
    EXPECT_GT(p->ullAvailable, 60 * kMiB);
    EXPECT_EQ(p->rwStatus, FS_RW_STATUS_RW);
    EXPECT_EQ(p->fsType, FS_TYPE_EXT3);  // tmpfs counts as ext3
    FSInfoFree(p);

    // The mount table writes the blanks as \040.
    p = nullptr;
    // The caller passes the path with a real blank, so the table's escaped text must be decoded
    // before the comparison, and the device name likewise.
    ASSERT_EQ(FSInfoGet("/volume2/my share", &p), 1);
    EXPECT_STREQ(p->szDevice, "blank src");
    EXPECT_EQ(p->ullTotal, 32 * kMiB);
    FSInfoFree(p);

    p = nullptr;
    ASSERT_EQ(FSInfoGet("/volume3", &p), 1);
    EXPECT_EQ(p->rwStatus, FS_RW_STATUS_RO);
    FSInfoFree(p);

    // A directory that is no mount point, and a mount point named with a
    // trailing '/', are not mounted file systems.
    MakeDirs("/volume1/plain");
    // Reset so that the null check below shows that an answer of 0 leaves no record behind. The
    // answers are 1 for found, 0 for not mounted and -1 for a missing argument.
    p = nullptr;
    EXPECT_EQ(FSInfoGet("/volume1/plain", &p), 0);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(FSInfoGet("/volume1/", &p), 0);
    EXPECT_EQ(FSInfoGet(nullptr, &p), -1);
    EXPECT_EQ(FSInfoGet("/volume1", nullptr), -1);
}

TEST(FSInfo, AllParallelToTheListAndLastLineWins)
{
    MountTmpfs("/volume1", 8 * kMiB, "first");
    // The table now has two lines for /volume1. The later one describes what is visible there, so
    // the record must show "second" and 4 MiB, not "first" and 8 MiB.
    MountTmpfs("/volume1", 4 * kMiB, "second");  // mounted over the first
    MountTmpfs("/volume2", 8 * kMiB, "two");

    SzList *list = VLIBCSzListAlloc(512);
    for (const char *s : {"/volume2", "/nowhere", "/volume1"}) VLIBCSzListPush(&list, s);
    FS_INFO **all = nullptr;
    // The answer counts the records found, 2 of 3 paths, while the array keeps one slot per list
    // item. A path that is not mounted leaves null at its own index.
    ASSERT_EQ(FSInfoGetAll(list, &all), 2);
    ASSERT_NE(all, nullptr);
    ASSERT_NE(all[0], nullptr);
    EXPECT_STREQ(all[0]->szDevice, "two");
    EXPECT_EQ(all[1], nullptr);
    ASSERT_NE(all[2], nullptr);
    EXPECT_STREQ(all[2]->szDevice, "second");
    EXPECT_EQ(all[2]->ullTotal, 4 * kMiB);
    // Each record is freed by itself, the null slot all[1] included, and the array afterwards with
    // free().
    for (int i = 0; i < 3; ++i) FSInfoFree(all[i]);
    free(all);

    SyslogCapture log;
    // A non-null start value proves that the call clears the output even when it fails.
    all = reinterpret_cast<FS_INFO **>(1);
    EXPECT_EQ(FSInfoGetAll(nullptr, &all), -1);
    EXPECT_EQ(all, nullptr);
    EXPECT_TRUE(log.Contains("null input found in FSInfoGetAll()"));
    VLIBCSzListFree(list);
}

TEST(FSInfo, ExtImagesOnLoopDevices)
{
    // Both pointers are held to the end of the test, or the devices would go while still mounted.
    auto loop4 = MountExtImage("ext4", "/volume4");
    auto loop3 = MountExtImage("ext3", "/volume5");
    const std::string &dev4 = loop4->Path(), &dev3 = loop3->Path();

    FS_INFO *p = nullptr;
    ASSERT_EQ(FSInfoGet("/volume4", &p), 1);
    EXPECT_EQ(p->fsType, FS_TYPE_EXT4);
    EXPECT_EQ(p->szDevice, dev4);
    // The image has 16 MiB, but the file system's own tables take part of it, so only half is
    // demanded.
    EXPECT_GT(p->ullTotal, 8 * kMiB);
    FSInfoFree(p);
    p = nullptr;
    ASSERT_EQ(FSInfoGet("/volume5", &p), 1);
    EXPECT_EQ(p->fsType, FS_TYPE_EXT3);
    FSInfoFree(p);

    // statfs cannot tell ext4 from ext3.
    EXPECT_EQ(VEMOGetFSType("/volume4", 0), FS_TYPE_EXT3);
    // Unlike the call above, this one is given the device and can tell the two kinds apart.
    EXPECT_EQ(fs_get_ext_type(dev4.c_str()), FS_TYPE_EXT4);
    EXPECT_EQ(fs_get_ext_type(dev3.c_str()), FS_TYPE_EXT3);
    MakeDirs("/volume4/share/dir");
    // Starts from a directory two levels below the mount point, so the device behind the path has
    // to be found first.
    EXPECT_EQ(fs_get_ext_type_by_path("/volume4/share/dir"), FS_TYPE_EXT4);
    EXPECT_EQ(fs_get_ext_type_by_path("/volume5"), FS_TYPE_EXT3);
    EXPECT_GT(fs_get_fs_avail_size("/volume4/share"), 0u);
}

TEST(FSPathEnum, FilterByPrefixAndAccess)
{
    MountTmpfs("/volume1", 0, "a");
    MountTmpfs("/volume2", 0, "b");
    MountTmpfs("/volumeUSB1/usbshare", 0, "c");
    MountTmpfs("/mnt/other", 0, "d");
    ASSERT_EQ(mount("b", "/volume2", nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);

    SzList *list = VLIBCSzListAlloc(512);
    // A filter is a path prefix plus access bits, and a mount must pass both: /mnt/other fails the
    // prefix and /volume2, now read-only, fails the access. The rest comes in mount order.
    FS_PATH_FILTER rw = {"/volume", FS_PATH_FILTER_RW};
    ASSERT_EQ(fs_path_enum(&rw, &list), 0);
    EXPECT_EQ(ListItems(list), (std::vector<std::string>{"/volume1", "/volumeUSB1/usbshare"}));

    VLIBCSzListReset(list);
    FS_PATH_FILTER ro = {"/volume", FS_PATH_FILTER_RO};
    ASSERT_EQ(fs_path_enum(&ro, &list), 0);
    EXPECT_EQ(ListItems(list), (std::vector<std::string>{"/volume2"}));

    VLIBCSzListReset(list);
    // Access bits of 0 filter nothing, so read-only and writable volumes are both listed: 3 in
    // all.
    FS_PATH_FILTER any = {"/volume", 0};
    ASSERT_EQ(fs_path_enum(&any, &list), 0);
    EXPECT_EQ(list->nItem, 3);

    VLIBCSzListReset(list);
    ASSERT_EQ(fs_path_enum(nullptr, &list), 0);
    std::vector<std::string> all = ListItems(list);
    // Without a filter the sandbox's own mounts are listed too, so only the two ends are known:
    // the root first and the newest mount last.
    EXPECT_EQ(all.front(), "/");
    EXPECT_EQ(all.back(), "/mnt/other");

    // The list must already be allocated; a null list is an error and is not created on demand.
    SzList *none = nullptr;
    EXPECT_EQ(fs_path_enum(nullptr, &none), -1);
    VLIBCSzListFree(list);
}

TEST(FSPathEnum, AufsIsIgnoredAndEscapesAreDecoded)
{
    // The doubled backslash puts a literal \040 into the file, the form in which the kernel writes
    // a blank.
    FakeMountTable(
        "rootfs / rootfs rw 0 0\n"
        "none /volume1/aufs aufs rw 0 0\n"
        "/dev/sdq1 /volumeUSB1/usb\\040share vfat rw,relatime 0 0\n"
        "/dev/sdr1 /volume9 ext4 weird 0 0\n");
    SzList *list = VLIBCSzListAlloc(512);
    ASSERT_EQ(fs_path_enum(nullptr, &list), 0);
    // /volume9 is listed despite its odd options because no access filter is set; only the aufs
    // line is dropped.
    EXPECT_EQ(ListItems(list), (std::vector<std::string>{"/", "/volumeUSB1/usb share", "/volume9"}));
    // Options neither "rw" nor "ro" pass no access filter.
    VLIBCSzListReset(list);
    // The null prefix lets every path through, so the access bits alone decide. Even with both
    // set, /volume9 drops out.
    FS_PATH_FILTER rw = {nullptr, FS_PATH_FILTER_RW | FS_PATH_FILTER_RO};
    ASSERT_EQ(fs_path_enum(&rw, &list), 0);
    EXPECT_EQ(ListItems(list), (std::vector<std::string>{"/", "/volumeUSB1/usb share"}));
    VLIBCSzListFree(list);
}

TEST(FSHasMountPoint, AtOrBelowThePath)
{
    MountTmpfs("/volume1", 0, "v1");
    MountTmpfs("/volume1/iso/a", 0, "iso");
    MakeDirs("/volume1/iso/a/b");
    // Paths compare by whole components: /volume1/is is a leading part of the text /volume1/iso/a
    // but not a directory above it, so it gives 0. /volume1/iso is no mount point itself and gives
    // 1 for the one below. /volume1/iso/a/b lies inside a mount but has none at or below it. A
    // trailing '/' does no harm here, unlike in FSInfoGet.
    struct Case {
        const char *path;
        int answer;
    } cases[] = {
        {"/volume1/", 1}, {"/volume1/iso", 1}, {"/volume1/iso/a", 1}, {"/volume1/iso/a/b", 0}, {"/volume1/is", 0},
        {"/", 1},         {"/volume10", 0},
    };
    for (const Case &c : cases) EXPECT_EQ(fs_has_mount_point(c.path), c.answer) << c.path;
    // Cleared first, so the code read afterwards must come from this call.
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(fs_has_mount_point(nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
}

TEST(FSVolPathToDevPath, DeepestVolumeMountWins)
{
    MountTmpfs("/volume1", 0, "dev-one");
    // The name begins with the text "/volume1", so a plain prefix match could wrongly give dev-one
    // for paths on this volume.
    MountTmpfs("/volume10", 0, "dev-ten");
    MountTmpfs("/volume1/nested", 0, "dev-nested");
    MakeDirs("/volume10/share");
    MakeDirs("/volume1/nested/x");
    MakeDirs("/tmp/elsewhere");
    ASSERT_EQ(symlink("/volume10/share", "/tmp/link-to-ten"), 0);

    // The link is followed to its target before the search, and a path under /dev comes back
    // unchanged. /tmp/elsewhere exists but lies on no volume mount, and /volume7/missing does not
    // exist, so both fail.
    struct Case {
        const char *path;
        const char *device;  // nullptr: fails
    } cases[] = {
        {"/volume10/share", "dev-ten"},  {"/volume1", "dev-one"},    {"/volume1/nested/x", "dev-nested"},
        {"/tmp/link-to-ten", "dev-ten"}, {"/dev/sdq1", "/dev/sdq1"}, {"/tmp/elsewhere", nullptr},
        {"/volume7/missing", nullptr},
    };
    for (const Case &c : cases) {
        char buf[64] = "";
        int r = fs_vol_path_to_dev_path(c.path, buf, sizeof(buf));
        if (c.device) {
            EXPECT_EQ(r, 0) << c.path;
            EXPECT_STREQ(buf, c.device) << c.path;
        } else {
            EXPECT_EQ(r, -1) << c.path;
        }
    }
    // "dev-ten" needs 8 bytes with its terminator and only 4 are there. The call fails and leaves
    // the old content instead of a cut name.
    char small[4] = "old";
    EXPECT_EQ(fs_vol_path_to_dev_path("/volume10/share", small, sizeof(small)), -1);
    EXPECT_STREQ(small, "old");
    EXPECT_EQ(fs_vol_path_to_dev_path("/volume1", small, 0), -1);
    EXPECT_EQ(fs_get_ext_type_by_path("/volume1"), -1);  // a tmpfs source is no device
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(fs_get_ext_type_by_path(nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
}

TEST(FSTypeNames, CodesAndBits)
{
    // The order matters: a name's index is its type code, and its bit is 1 shifted by that index.
    // So ext4, at index 3, has bit 8, and all nine bits together make 0x1ff.
    const char *names[] = {"reiserfs", "vfat", "ext3", "ext4", "ntfs", "cifs", "hfsplus", "iso9660", "udf"};
    for (int i = 0; i < FS_TYPE_NAME_COUNT; ++i) {
        EXPECT_STREQ(gszFSTypeName[i], names[i]);
        EXPECT_EQ(fs_get_fs_id_by_name(names[i]), i);
        EXPECT_EQ(fs_type_name_to_bit(names[i]), 1 << i);
    }
    SyslogCapture log;
    // Names are compared with their case. The failure value is -1 because 0 is a valid code, that
    // of reiserfs; the bit function can use 0, which adds nothing to a mask.
    EXPECT_EQ(fs_get_fs_id_by_name("EXT4"), -1);
    EXPECT_TRUE(log.Contains("EXT4 is not valid file system name."));
    EXPECT_EQ(fs_get_fs_id_by_name(nullptr), -1);
    EXPECT_EQ(fs_type_name_to_bit("tmpfs"), 0);
    EXPECT_EQ(fs_type_name_to_bit(nullptr), 0);
}

TEST(VEMOGetFSType, MissingPathFallsBackToCurrentDirectory)
{
    MountTmpfs("/volume1", 0, "v1");
    // With the current directory on tmpfs, a fallback shows as ext3. The second argument allows
    // it, for a missing or null path. /proc exists, so its unknown kind gives -1 even with the
    // fallback allowed.
    ASSERT_EQ(chdir("/volume1"), 0);
    EXPECT_EQ(VEMOGetFSType("/volume1/missing", 1), FS_TYPE_EXT3);
    EXPECT_EQ(VEMOGetFSType("/volume1/missing", 0), -1);
    EXPECT_EQ(VEMOGetFSType(nullptr, 1), FS_TYPE_EXT3);
    EXPECT_EQ(VEMOGetFSType(nullptr, 0), -1);
    // /proc has a magic of no known kind.
    EXPECT_EQ(VEMOGetFSType("/proc", 1), -1);
    // The size is unsigned, so a failure is reported as 0 and looks the same as a full file
    // system.
    EXPECT_EQ(fs_get_fs_avail_size(nullptr), 0u);
    EXPECT_EQ(fs_get_fs_avail_size("/volume1/missing"), 0u);
}

TEST(FSIsoRemoteUnmount, UnmountsChosenKindsAtAndBelowThePath)
{
    FakeTool tool = InstallFakeTool("/usr/vemo/bin/vemomount");
    FakeMountTable(
        "/dev/vda / ext4 rw 0 0\n"
        "/dev/md2 /volume1 ext4 rw 0 0\n"
        "/volume1/a.iso /volume1/share/iso iso9660 ro 0 0\n"
        "/dev/sr0 /volume1/share/disc udf ro 0 0\n"
        "//srv/x /volume1/share/remote\\040one cifs rw 0 0\n"
        "/volume1/b.iso /volume1/shareX iso9660 ro 0 0\n"
        "/volume1/c.iso /volume1/share iso9660 ro 0 0\n");

    // The udf disc is not in the mask and /volume1/shareX only shares leading text, so both stay
    // mounted. The others go in table order, which puts the mount on the path itself last here.
    EXPECT_EQ(fs_iso_remote_unmount("/volume1/share/", FS_TYPE_BIT(FS_TYPE_ISO9660) | FS_TYPE_BIT(FS_TYPE_CIFS), 1), 0);
    EXPECT_EQ(tool.CommandLines(),
              (std::vector<std::string>{"--remove /volume1/share/iso", "--remove /volume1/share/remote one",
                                        "--remove /volume1/share"}));
    // The argument with a blank stays one argument.
    std::vector<FakeToolCall> calls = tool.Calls();
    // An ASSERT, since the next line indexes the vector. The three arguments are the program,
    // --remove and the path; a path split at its blank would make four.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].argv.size(), 3u);

    tool.Clear();
    // All type bits are set, but the last argument 0 limits the work to the mount on the path
    // itself.
    EXPECT_EQ(fs_iso_remote_unmount("/volume1/share", 0x1ff, 0), 0);
    EXPECT_EQ(tool.CommandLines(), (std::vector<std::string>{"--remove /volume1/share"}));

    // Other kinds never count.
    tool.Clear();
    // The ext4 mount at /volume1 matches path and mask and is still left alone. Finding nothing to
    // unmount is a success, as with /volume9 below.
    EXPECT_EQ(fs_iso_remote_unmount("/volume1", FS_TYPE_BIT(FS_TYPE_EXT4), 1), 0);
    EXPECT_TRUE(tool.Calls().empty());
    EXPECT_EQ(fs_iso_remote_unmount("/volume9", 0x1ff, 1), 0);
    EXPECT_TRUE(tool.Calls().empty());
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(fs_iso_remote_unmount(nullptr, 0x80, 1), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
}

TEST(FSIsoRemoteUnmount, StopsAtTheFirstFailure)
{
    FakeToolOptions opt;
    // Makes the fake tool exit with status 1, as a failed unmount would.
    opt.status = 1;
    FakeTool tool = InstallFakeTool("/usr/vemo/bin/vemomount", opt);
    FakeMountTable(
        "/a.iso /volume1/share/iso iso9660 ro 0 0\n"
        "/dev/sr0 /volume1/share/disc udf ro 0 0\n");
    SyslogCapture log;
    EXPECT_EQ(fs_iso_remote_unmount("/volume1/share", 0x1ff, 1), -1);
    // The udf line matches the mask as well, so a single call shows that the loop ended at the iso
    // mount.
    EXPECT_EQ(tool.Calls().size(), 1u);
    EXPECT_TRUE(log.Contains("Fail to umount /volume1/share/iso[0x2A00"));
}
