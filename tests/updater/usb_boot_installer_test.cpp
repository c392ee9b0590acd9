// The steps of the USB boot device installer in the process, on a boot
// partition that is a plain folder at /tmp/bootmnt: the plan, the backup
// and restore of single rows, the checksum lines taken from the patch, and
// the replacement of checksum lines.
#include <sys/mount.h>
#include <sys/stat.h>

#include "updater/boot/lock/boot_lock.h"
#include "updater/boot/patch_info.h"
#include "updater/updt_globals.h"
#include "private/vemo_run.h"
#include "updater/boot/usb/vemo_boot.h"
#include "updater/boot/usb/vemo_boot_files.h"
#include "updater_fixture.h"

using namespace updt_test;
using vemo::test::Exists;
using vemo::test::ListDir;
using vemo::test::ReadFile;
using vemo::test::SyslogCapture;

namespace {

const std::string kPatch = "/tmp/patch";
const std::string kBoot = VEMO_BOOT_MOUNT;
const std::string kBackup = "/volume1/vemob@ckup";

class UsbBootInstaller : public ::testing::Test {
protected:
    void SetUp() override
    {
        snprintf(gszPatchDir, sizeof gszPatchDir, "%s", kPatch.c_str());
        snprintf(gszVolume, sizeof gszVolume, "%s", "/volume1");
        vemo::test::MakeDirs("/volume1");
        ASSERT_EQ(UPDTTakePatchInfoTable(&plan_, gVemoBootUsbTable, VEMO_BOOT_USB_ROWS), 0);
        Version v;
        WriteSystem("/", v);
        v.build = 3800;
        WritePatch(kPatch, v);
    }

    // The boot partition and the patch: "old <name>" and "new <name>".
    void Files(const std::vector<std::string> &boot, const std::vector<std::string> &patch)
    {
        for (auto &n : boot) WriteFile(kBoot + "/" + n, "old " + n + "\n");
        WriteFile(kBoot + "/checksum.vemo", "old list\n");
        for (auto &n : patch) WriteFile(kPatch + "/" + n, "new " + n + "\n");
    }

    const PATCHINFO &Row(int i) const { return plan_.rows[i]; }

    UpdtPlan plan_ = {};
    UpdtBackup backup_;
};

}  // namespace

TEST_F(UsbBootInstaller, PlanMarksThePatchsImages)
{
    Files({"zImage", "rd.bin", "vendor"}, {"zImage", "rd.bin"});
    ASSERT_EQ(VEMOBootInitPatch(&plan_), 0);
    EXPECT_EQ(Row(0).fneedupdate, 1);
    EXPECT_EQ(Row(1).fneedupdate, 1);
    EXPECT_GT(Row(0).datalen, 0u);
    EXPECT_EQ(Row(0).datalen % 512, 0u);
    // No vendor in the patch: kept, its length the one on the partition.
    EXPECT_EQ(Row(2).fneedupdate, 0);
    EXPECT_GT(Row(2).datalen, 0u);
    vemo::test::RemoveTree(kBoot + "/vendor");
    ASSERT_EQ(VEMOBootInitPatch(&plan_), 0);
    EXPECT_EQ(Row(2).datalen, 0u);

    // A mandatory image missing from the patch fails the plan.
    vemo::test::RemoveTree(kPatch + "/rd.bin");
    SyslogCapture log;
    EXPECT_EQ(VEMOBootInitPatch(&plan_), -1);
    EXPECT_TRUE(HasText(log, "Lake of rd.bin for upgrade")) << log.Joined();
}

TEST_F(UsbBootInstaller, BackupOfOptionalImageMayFailAndIsThenLeftAlone)
{
    Files({"zImage", "rd.bin"}, {"zImage", "rd.bin", "vendor"});
    vemo::test::MakeDirs(kBoot + "/vendor");  // cannot be copied
    WriteFile(kBackup + "/zImage", "from an earlier run\n");
    WriteFile(kBackup + "/stale", "from an earlier run\n");
    ASSERT_EQ(VEMOBootInitPatch(&plan_), 0);
    ASSERT_EQ(VEMOBootBackupImages(&plan_, &backup_), 0);
    EXPECT_EQ(ListDir(kBackup), (std::vector<std::string>{"checksum.vemo", "rd.bin", "zImage"}));
    EXPECT_EQ(ReadFile(kBackup + "/zImage"), "old zImage\n");

    // Whatever the install got to, the restore puts back what was saved
    // and leaves the rest.
    WriteFile(kBoot + "/zImage", "new zImage\n");
    WriteFile(kBoot + "/rd.bin", "new rd.bin\n");
    WriteFile(kBoot + "/checksum.vemo", "new list\n");
    EXPECT_EQ(VEMOBootRestoreImages(&plan_, &backup_), 0);
    EXPECT_EQ(ReadFile(kBoot + "/zImage"), "old zImage\n");
    EXPECT_EQ(ReadFile(kBoot + "/rd.bin"), "old rd.bin\n");
    EXPECT_EQ(ReadFile(kBoot + "/checksum.vemo"), "old list\n");
    struct stat st;
    EXPECT_EQ(stat((kBoot + "/vendor").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));

    // A mandatory image that cannot be saved fails the backup (this
    // partition does not match its list, so the folder of the backup above
    // would be kept instead: it goes first).
    vemo::test::RemoveTree(kBackup);
    vemo::test::RemoveTree(kBoot + "/rd.bin");
    vemo::test::MakeDirs(kBoot + "/rd.bin");
    SyslogCapture log;
    EXPECT_EQ(VEMOBootBackupImages(&plan_, &backup_), -1);
    EXPECT_TRUE(HasText(log, "fail to backup images. /bin/cp -f /tmp/bootmnt/rd.bin /volume1/vemob@ckup/rd.bin"))
        << log.Joined();
}

// The list is copied in the process: its bytes, its permission bits under
// the umask and the caller as owner, as cp -f gives a new file. An earlier
// backup goes whole, a link in it removed itself, never followed.
TEST_F(UsbBootInstaller, BackupOfTheListAndRemovalOfAnEarlierBackup)
{
    struct Case {
        mode_t list, mask, expected;
    };
    const Case cases[] = {{0644, 022, 0644}, {0600, 022, 0600}, {0664, 022, 0644}, {0644, 077, 0600}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.list);
        SCOPED_TRACE(c.mask);
        Files({"zImage", "rd.bin"}, {"zImage", "rd.bin"});
        WriteFile(kBoot + "/checksum.vemo", std::string("old list\n\0with a zero byte\n", 27));
        ASSERT_EQ(chmod((kBoot + "/checksum.vemo").c_str(), c.list), 0);
        WriteFile("/tmp/kept/inside", "kept\n");
        vemo::test::RemoveTree(kBackup);
        WriteFile(kBackup + "/deeper/stale", "from an earlier run\n");
        ASSERT_EQ(symlink("/tmp/kept", (kBackup + "/outside").c_str()), 0);
        ASSERT_EQ(VEMOBootInitPatch(&plan_), 0);
        const mode_t was = umask(c.mask);
        const int rc = VEMOBootBackupImages(&plan_, &backup_);
        umask(was);
        ASSERT_EQ(rc, 0);
        EXPECT_EQ(ListDir(kBackup), (std::vector<std::string>{"checksum.vemo", "rd.bin", "zImage"}));
        EXPECT_EQ(ReadFile(kBackup + "/checksum.vemo"), std::string("old list\n\0with a zero byte\n", 27));
        struct stat st;
        ASSERT_EQ(lstat((kBackup + "/checksum.vemo").c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, c.expected);
        EXPECT_EQ(st.st_uid, geteuid());
        EXPECT_EQ(ReadFile("/tmp/kept/inside"), "kept\n");
    }
}

TEST_F(UsbBootInstaller, InstallTakesTheLinesThatNameEachImage)
{
    Files({"zImage", "rd.bin", "vendor"}, {"zImage", "rd.bin"});
    // Only a name field equal to the image's name counts: not another case
    // ("RD.BIN"), not a name that holds it ("rd.bin.sig", "zImage.old"), not
    // a regular expression match ("rdXbin").
    WriteFile(kPatch + "/checksum.vemo",
              "11 9 zImage 9 100\n22 9 rd.bin 9 200\n33 9 rdXbin 9 300\n44 9 RD.BIN 9 400\n"
              "55 9 rd.bin.sig 9 500\n66 9 zImage.old 9 600\n#Vemocksum 54 54 2100\n");
    ASSERT_EQ(VEMOBootInitPatch(&plan_), 0);
    ASSERT_EQ(VEMOBootInstallPatch(&plan_, 0), 0);
    EXPECT_EQ(ReadFile(kBoot + "/checksum.vemo"), "11 9 zImage 9 100\n22 9 rd.bin 9 200\n");
    EXPECT_EQ(ReadFile(kBoot + "/zImage"), "new zImage\n");
    EXPECT_EQ(ReadFile(kBoot + "/vendor"), "old vendor\n");
    // No scratch list stays behind in /tmp.
    for (const std::string &name : ListDir("/tmp")) EXPECT_EQ(name.find("checksum.vemo"), std::string::npos) << name;

    // A patch whose list lacks an image's line fails before the partition's
    // list is touched.
    WriteFile(kBoot + "/checksum.vemo", "old list\n");
    WriteFile(kPatch + "/checksum.vemo", "11 9 zImage 9 100\n");
    SyslogCapture log;
    EXPECT_EQ(VEMOBootInstallPatch(&plan_, 0), -1);
    EXPECT_TRUE(HasText(log, "Fail to get checksum. [rd.bin in /tmp/patch/checksum.vemo]")) << log.Joined();
    EXPECT_EQ(ReadFile(kBoot + "/checksum.vemo"), "old list\n");
}

// Where the boot partition has the room, each image goes to a temporary
// name first; without it, in place. Either way no temporary stays behind,
// also none a killed run left.
TEST_F(UsbBootInstaller, ImagesGoInPlaceOnlyWithoutRoom)
{
    for (bool room : {true, false}) {
        SCOPED_TRACE(room ? "room" : "no room");
        // Below the room for a second copy of the images plus the margin.
        vemo::test::MountTmpfs(kBoot, room ? 1 << 20 : 24 << 10);
        Files({"zImage", "rd.bin", "vendor"}, {"zImage", "rd.bin"});
        WriteFile(kBoot + "/.zImage.tmp", "left by a killed run\n");
        WriteFile(kPatch + "/checksum.vemo", "11 9 zImage 9 100\n22 9 rd.bin 9 200\n");
        SyslogCapture log;
        ASSERT_EQ(VEMOBootInitPatch(&plan_), 0);
        ASSERT_EQ(VEMOBootInstallPatch(&plan_, 0), 0) << log.Joined();
        EXPECT_EQ(ReadFile(kBoot + "/zImage"), "new zImage\n");
        EXPECT_EQ(ReadFile(kBoot + "/rd.bin"), "new rd.bin\n");
        EXPECT_EQ(ReadFile(kBoot + "/checksum.vemo"), "11 9 zImage 9 100\n22 9 rd.bin 9 200\n");
        EXPECT_EQ(ListDir(kBoot), (std::vector<std::string>{"checksum.vemo", "rd.bin", "vendor", "zImage"}));
        EXPECT_EQ(HasText(log, "the boot partition has no room for a second copy: the images are written in place"),
                  !room)
            << log.Joined();

        // A failed copy leaves the old names alone when there was room.
        WriteFile(kBoot + "/zImage", "old zImage\n");
        vemo::test::RemoveTree(kPatch + "/rd.bin");
        vemo::test::MakeDirs(kPatch + "/rd.bin");
        EXPECT_EQ(VEMOBootInstallPatch(&plan_, 0), -1);
        if (room) {
            EXPECT_EQ(ReadFile(kBoot + "/zImage"), "old zImage\n");
        }
        EXPECT_EQ(ListDir(kBoot), (std::vector<std::string>{"checksum.vemo", "rd.bin", "vendor", "zImage"}));
        vemo::test::RemoveTree(kPatch + "/rd.bin");
        ASSERT_EQ(umount(kBoot.c_str()), 0);
    }
}

TEST(UpdtReplaceChecksumLine, ReplacesTheMatchingLines)
{
    const std::string src = "/tmp/lists/src", dst = "/tmp/lists/dst";
    const struct {
        const char *what;
        std::string source, target, pattern;
        int result;
        std::string after;  // the target afterwards
    } cases[] = {
        {"every matching line goes, the source's line comes last", "1 zImage\n2 rd.bin\n",
         "9 rd.bin\n8 vendor\n7 rd.bin.old\n", "rd.bin", 0, "8 vendor\n2 rd.bin\n"},
        {"the first matching source line, case-sensitive", "1 RD.BIN\n2 rd.bin\n3 rd.bin\n", "8 vendor\n", "rd.bin", 0,
         "8 vendor\n2 rd.bin\n"},
        {"lines without their newline stay lines", "2 rd.bin", "8 vendor", "rd.bin", 0, "8 vendor\n2 rd.bin\n"},
        {"a pattern the source lacks", "1 zImage\n", "8 vendor\n", "rd.bin", -1, "8 vendor\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        vemo::test::RemoveTree("/tmp/lists");
        WriteFile(src, c.source);
        WriteFile(dst, c.target, 0640);
        EXPECT_EQ(UPDTReplaceChecksumLine(src.c_str(), dst.c_str(), c.pattern.c_str()), c.result);
        EXPECT_EQ(ReadFile(dst), c.after);
        EXPECT_EQ(ListDir("/tmp/lists"), (std::vector<std::string>{"dst", "src"}));
        struct stat st;
        ASSERT_EQ(stat(dst.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u);
    }
    // A missing target: nothing is made, no temporary file stays.
    vemo::test::RemoveTree(dst);
    SyslogCapture log;
    EXPECT_EQ(UPDTReplaceChecksumLine(src.c_str(), dst.c_str(), "zImage"), -1);
    EXPECT_EQ(ListDir("/tmp/lists"), std::vector<std::string>{"src"});
    EXPECT_EQ(UPDTReplaceChecksumLine(nullptr, dst.c_str(), "x"), -1);
    EXPECT_TRUE(HasText(log, "Bad parameter"));
}

// The room the plan counts for a file is the room ext2 gives it: data and
// indirect blocks, for block sizes of 1K and 4K, at the sizes where a new
// indirect block begins.
TEST(BootFiles, PlannedBlocksAreTheBlocksExt2Takes)
{
    vemo::test::AddLoopDevices();
    for (uint64_t bs : {1024u, 4096u}) {
        SCOPED_TRACE(bs);
        const std::string image = "/var/tmp/blocks.img", dir = "/tmp/ext2";
        WriteFile(image, "");
        ASSERT_EQ(truncate(image.c_str(), 32 << 20), 0);
        ASSERT_EQ(vemo::RunCommand({"/usr/sbin/mkfs.ext2", "-q", "-F", "-b", std::to_string(bs), image}), 0);
        vemo::test::LoopDevice loop(image);
        ASSERT_TRUE(loop.Ok());
        vemo::test::MakeDirs(dir);
        ASSERT_EQ(mount(loop.Path().c_str(), dir.c_str(), "ext2", 0, nullptr), 0) << loop.Path();
        const uint64_t per = bs / 4, single = 12 + per;
        for (uint64_t size : {uint64_t{0}, uint64_t{1}, 12 * bs, 12 * bs + 1, single * bs, single * bs + 1,
                              (single + per) * bs + 1, uint64_t{620000}, uint64_t{20} << 20}) {
            SCOPED_TRACE(size);
            WriteFile(dir + "/f", std::string(size, 'x'));
            struct stat st;
            ASSERT_EQ(stat((dir + "/f").c_str(), &st), 0);
            EXPECT_EQ(vemo::bootimg::BlocksFor(size, bs), static_cast<uint64_t>(st.st_blocks) * 512 / bs);
        }
        ASSERT_EQ(umount(dir.c_str()), 0);
    }
}
