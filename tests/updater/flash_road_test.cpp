// The plain update of a flash box, end to end: the simulated box's flash
// model (tools/simbox.d/flash.sh) makes the box in this test's sandbox, the
// patch's updater runs on it as a user would, and the cases check the exit
// code, the last progress line and what the flash holds afterwards: the
// partitions, the FIS directory and the layout of the emulated kernel.
#include "flash_box.h"
#include "private/vemo_run.h"
#include "updater_fixture.h"

using namespace flash_test;
using namespace updt_test;
using vemo::test::Exists;
using vemo::test::ReadFile;
using vemo::test::SyslogCapture;
using vemo::test::WriteFile;

namespace {

const std::string kPatch = "/volume1/upd@te";
const std::string kOldImages = "/tmp/simbox/flash";

// Makes a fresh flash box (without running its updater).
void SetUpBox(const std::vector<std::string> &args = {})
{
    vemo::test::AddLoopDevices();
    std::vector<std::string> argv = {"/bin/bash", vemo::test::SourceDir() + "/tools/simbox.d/box.sh",
                                     "--build",   vemo::test::BinaryDir(),
                                     "--quiet",   "--setup-only",
                                     "--model",   "flash"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out;
    vemo::RunOptions opt;
    opt.output = &out;
    opt.merge_stderr = true;
    ASSERT_EQ(vemo::RunCommand(argv, opt), 0) << out;
}

RunResult Update(const std::vector<std::string> &args = {}) { return RunUpdater(args, kPatch + "/updater"); }

// A partition's bytes: the image, then erased flash.
std::string Holding(const std::string &image, uint32_t size)
{
    std::string s = image;
    s.resize(size, '\xFF');
    return s;
}

std::string Old(const std::string &name) { return ReadFile(kOldImages + "/" + name).value_or("<none>"); }
std::string New(const std::string &file) { return ReadFile(kPatch + "/" + file).value_or("<none>"); }

// Restores the flash of a snapshot, with fault counters for one partition.
void Restore(const Snapshot &s, const std::string &faulty = "", uint32_t erases = 0, uint32_t writes = 0)
{
    for (const auto &[path, bytes] : s.files) WriteFile(path, bytes);
    vemo::platform::MtdEmuFlash flash = Emulation();
    for (auto &p : flash.parts) {
        p.start = s.layout.at(p.name).first;
        p.size = s.layout.at(p.name).second;
        p.locked = true;
        p.erase_faults = p.name == faulty ? erases : 0;
        p.write_faults = p.name == faulty ? writes : 0;
    }
    ASSERT_TRUE(vemo::platform::MtdEmuSave("/dev", flash));
}

const char *const kStagedNames[] = {"VemoUpgrade.tar", "VemoUpgrade.tar.gz", "VemoUpgradePackages",
                                    "VemoUpgradeIndexdb.tgz"};

// What a run staged before the flash was written went again with the old
// images: nothing is staged on the volume and the patch holds its sources.
void ExpectStagingTakenBack()
{
    for (const char *name : kStagedNames) EXPECT_FALSE(Exists(std::string("/volume1/") + name)) << name;
    for (const char *name : {"hda1.tgz", "packages", "indexdb.tgz"}) EXPECT_TRUE(Exists(kPatch + "/" + name)) << name;
}

// The kernel's layout agrees with the FIS directory.
void ExpectLayoutIsDirectory()
{
    std::vector<FisEntry> dir = ReadDirectory();
    vemo::platform::MtdEmuFlash flash = Emulation();
    ASSERT_EQ(dir.size(), flash.parts.size());
    for (size_t i = 0; i < dir.size(); i++) {
        EXPECT_EQ(dir[i].base, flash.parts[i].start) << dir[i];
        EXPECT_EQ(dir[i].size, flash.parts[i].size) << dir[i];
    }
}

}  // namespace

TEST(FlashRoad, ImagesThatFit)
{
    SetUpBox();
    Snapshot before = Take();
    std::string fisBefore = before.files["/dev/mtd5"];
    SyslogCapture log;
    RunResult r = Update();
    ASSERT_EQ(r.status, 0) << log.Joined();
    EXPECT_EQ(Progress().substr(0, 10), "R:0:      ");
    EXPECT_EQ(UpdateLogEvents().back(), "Congratulation!! The update has been completed!!");

    Snapshot after = Take();
    EXPECT_EQ(after.files["/dev/mtd1"], Holding(New("zImage"), 6 * kBlock));
    EXPECT_EQ(after.files["/dev/mtd2"], Holding(New("rd.bin"), 6 * kBlock));
    for (const char *kept : {"/dev/mtd0", "/dev/mtd3", "/dev/mtd4"})
        EXPECT_EQ(after.files[kept], before.files[kept]) << kept;
    EXPECT_EQ(after.layout, before.layout);

    // Only the data lengths of the two entries changed in the directory.
    std::string fis = fisBefore;
    PutLe32(fis, 1 * 256 + 32, static_cast<uint32_t>(New("zImage").size()));
    PutLe32(fis, 2 * 256 + 32, static_cast<uint32_t>(New("rd.bin").size()));
    EXPECT_EQ(after.files["/dev/mtd5"], fis);

    EXPECT_FALSE(Exists(kPatch + "/b@ckup"));
    EXPECT_TRUE(Exists("/volume1/VemoUpgrade.tar"));
    EXPECT_TRUE(log.Contains("number of partitions = [6]"));
    EXPECT_TRUE(log.Contains("UPDTDoPatch: skip updating [vendor]")) << log.Joined();
    // The migration ran the rows that build 3700 needs on the box's
    // configuration, and none failed.
    EXPECT_TRUE(log.Contains("update config for version: 3798"));
    EXPECT_FALSE(log.Contains("faile to do config update")) << log.Joined();
    EXPECT_FALSE(log.Contains("failed to exec")) << log.Joined();
}

TEST(FlashRoad, BlockShifting)
{
    const uint32_t B = kBlock;
    struct Case {
        std::vector<std::string> args;
        // FIS entries of zImage and rd.gz afterwards (base, size in blocks)
        uint32_t zBase, zSize, rdBase, rdSize;
        bool ramdiskFromPatch;
    } cases[] = {
        // rd.bin needs two blocks more; zImage has three to spare.
        {{"--grow-ramdisk"}, 2, 4, 6, 8, true},
        // zImage needs one more; rd.gz, only moved, keeps its own bytes.
        {{"--grow-kernel", "--no-ramdisk"}, 2, 7, 9, 5, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args[0]);
        SetUpBox(c.args);
        std::string rdOld = ReadFile("/dev/mtd2").value();
        SyslogCapture log;
        ASSERT_EQ(Update().status, 0) << log.Joined();
        EXPECT_TRUE(log.Contains("NEED RESIZE THE PARTITION"));

        std::vector<FisEntry> dir = ReadDirectory();
        ASSERT_EQ(dir.size(), 6u);
        ExpectNoOverlap(dir, 17 * B);
        ExpectLayoutIsDirectory();
        std::string rdImage = c.ramdiskFromPatch ? New("rd.bin") : Old("rd.gz");
        EXPECT_EQ(dir[1], (FisEntry{"zImage", c.zBase * B, c.zSize * B, static_cast<uint32_t>(New("zImage").size())}));
        EXPECT_EQ(dir[2], (FisEntry{"rd.gz", c.rdBase * B, c.rdSize * B, static_cast<uint32_t>(rdImage.size())}));
        EXPECT_EQ(ReadFile("/dev/mtd1").value(), Holding(New("zImage"), c.zSize * B));
        if (c.ramdiskFromPatch) {
            EXPECT_EQ(ReadFile("/dev/mtd2").value(), Holding(rdImage, c.rdSize * B));
        } else {
            // Its old partition up to what fits the new size.
            EXPECT_EQ(ReadFile("/dev/mtd2").value(), rdOld.substr(0, c.rdSize * B));
        }
        EXPECT_EQ(dir[3], (FisEntry{"vendor", 14 * B, B, 2048}));
        EXPECT_FALSE(Exists(kPatch + "/b@ckup"));
    }
}

TEST(FlashRoad, FailedWritesRollEverythingBack)
{
    // The boot loader (a running build of 3798), the kernel, the ramdisk
    // with the block shifting and the fixed vendor partition are written.
    SetUpBox({"--system-build", "3798", "--with-bootloader", "--with-vendor", "--grow-ramdisk"});
    Snapshot before = Take();
    struct Case {
        const char *what;
        const char *faulty;
        uint32_t erases, writes;
    } cases[] = {
        {"boot loader", "mtd0", 0, 3},
        {"kernel, after it gave blocks", "mtd1", 0, 3},
        {"ramdisk, moved and grown", "mtd2", 0, 3},
        {"fixed partition", "mtd3", 3, 0},
        {"FIS entry", "mtd5", 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Restore(before, c.faulty, c.erases, c.writes);
        SyslogCapture log;
        RunResult r = Update();
        EXPECT_EQ(r.status, 20);
        EXPECT_EQ(Progress(), "P:-20:      ");
        EXPECT_TRUE(log.Contains("fail to patch new binaries!!")) << log.Joined();
        EXPECT_FALSE(log.Contains("UPDTRollBack() fail")) << log.Joined();
        Snapshot after = Take();
        for (const auto &[dev, bytes] : before.files) EXPECT_TRUE(after.files[dev] == bytes) << dev;
        EXPECT_EQ(after.layout, before.layout);
        EXPECT_FALSE(Exists(kPatch + "/b@ckup"));
        EXPECT_EQ(UpdateLogEvents().back(), "Failed to accomplish the update! (errno = 20)");
        EXPECT_TRUE(log.Contains("the set staged on /volume1 is taken back")) << log.Joined();
        ExpectStagingTakenBack();
    }

    // No partition can give the blocks: nothing is written, the planned
    // partitions are rewritten from their dumps. (The ramdisks written here
    // are not those of the patch's checksum list: it goes.)
    Restore(before);
    vemo::test::RemoveTree(kPatch + "/checksum.vemo");
    WriteFile(kPatch + "/rd.bin", Pattern(11 * kBlock, 3));
    {
        SyslogCapture log;
        EXPECT_EQ(Update().status, 20);
        EXPECT_TRUE(log.Contains("negative balance")) << log.Joined();
        EXPECT_TRUE(Take() == before);
    }

    // A staging that fails (a corrupt hda1.tgz) fails before a partition
    // is touched: the set is staged before the first erase.
    Restore(before);
    WriteFile(kPatch + "/rd.bin", Pattern(7 * kBlock + 100, 4));
    std::string hda1 = ReadFile(kPatch + "/hda1.tgz").value_or("");
    WriteFile(kPatch + "/hda1.tgz", Pattern(4096, 8));
    {
        SyslogCapture log;
        EXPECT_EQ(Update().status, 26);
        EXPECT_EQ(Progress(), "C:-26:      ");
        EXPECT_FALSE(log.Contains("Try to Erase")) << log.Joined();
        EXPECT_FALSE(log.Contains("UPDTRollBack")) << log.Joined();
        EXPECT_TRUE(Take() == before);
        EXPECT_FALSE(Exists(kPatch + "/b@ckup"));
        ExpectStagingTakenBack();
    }
    WriteFile(kPatch + "/hda1.tgz", hda1);

    // One failed write, then the second try: a normal update.
    Restore(before, "mtd2", 0, 1);
    SyslogCapture log;
    ASSERT_EQ(Update().status, 0) << log.Joined();
    EXPECT_TRUE(log.Contains("Try to Write MTD Partition(/dev/mtd2), [1/3]...")) << log.Joined();
    EXPECT_EQ(ReadFile("/dev/mtd2").value(), Holding(New("rd.bin"), 8 * kBlock));
    EXPECT_EQ(ReadFile("/dev/mtd0").value(), Holding(New("RedBoot.msys"), 2 * kBlock));
    EXPECT_EQ(ReadFile("/dev/mtd3").value(), Holding(New("vendor"), kBlock));
    ExpectLayoutIsDirectory();
}

TEST(FlashRoad, BootImagesOnlyAndGroupUpdate)
{
    SetUpBox({"--grow-kernel", "--no-ramdisk"});
    Snapshot before = Take();
    std::string rdOld = before.files["/dev/mtd2"];
    // -r and -g skip the analyse: the patch's VERSION is not needed.
    vemo::test::RemoveTree(kPatch + "/VERSION");

    {
        SyslogCapture log;
        ASSERT_EQ(Update({"-r", "/volume1"}).status, 0) << log.Joined();
        EXPECT_EQ(ReadFile("/dev/mtd1").value(), Holding(New("zImage"), 7 * kBlock));
        EXPECT_EQ(ReadFile("/dev/mtd2").value(), rdOld.substr(0, 5 * kBlock));
        EXPECT_FALSE(Exists("/volume1/VemoUpgrade.tar"));
        EXPECT_FALSE(Exists(kPatch + "/b@ckup"));
    }

    // A group update takes no backup, but keeps the moved partition's bytes.
    Restore(before);
    {
        SyslogCapture log;
        ASSERT_EQ(Update({"-g"}).status, 0) << log.Joined();
        EXPECT_EQ(Progress().substr(0, 4), "R:0:");
        EXPECT_FALSE(log.Contains("UPDTBackupOldPartition"));
        EXPECT_EQ(ReadFile("/dev/mtd2").value(), rdOld.substr(0, 5 * kBlock));
        EXPECT_EQ(ReadDirectory()[2],
                  (FisEntry{"rd.gz", 9 * kBlock, 5 * kBlock, static_cast<uint32_t>(Old("rd.gz").size())}));
        EXPECT_FALSE(Exists(kPatch + "/b@ckup"));
    }

    // ... and never rolls back. The moved rd.gz partition's old bytes stay
    // in the backup folder: the flash is neither old nor new.
    Restore(before, "mtd1", 0, 3);
    SyslogCapture log;
    EXPECT_EQ(Update({"-g"}).status, 20);
    EXPECT_EQ(Progress(), "P:-20:      ");
    EXPECT_FALSE(log.Contains("skip recoverying"));
    EXPECT_NE(ReadFile("/dev/mtd1").value(), before.files["/dev/mtd1"]);
    EXPECT_EQ(vemo::test::ListDir(kPatch + "/b@ckup"), std::vector<std::string>{"mtd_rd.gz"});
    EXPECT_NE(Advice().find(kPatch + "/b@ckup"), std::string::npos) << Advice();
}

namespace {

// Gives partition `index` of the box the geometry and data length of an
// update that was cut short, in the FIS directory and in the emulated
// kernel, with `bytes` in it.
void CutShort(int index, uint32_t start, uint32_t size, uint32_t datalen, const std::string &bytes)
{
    vemo::platform::MtdEmuFlash flash = Emulation();
    flash.parts[index].start = start;
    flash.parts[index].size = size;
    ASSERT_TRUE(vemo::platform::MtdEmuSave("/dev", flash));
    vemo::test::RemoveTree(vemo::platform::MtdEmuImagePath("/dev"));
    WriteFile("/dev/mtd" + std::to_string(index), Holding(bytes, size));
    std::string fis = ReadFile("/dev/mtd5").value();
    PutLe32(fis, index * 256 + 16, start);
    PutLe32(fis, index * 256 + 24, size);
    PutLe32(fis, index * 256 + 32, datalen);
    WriteFile("/dev/mtd5", fis);
}

}  // namespace

TEST(FlashRoad, RerunCompletesAnInterruptedBlockShifting)
{
    // Killed after the shrunk zImage got its entry and before rd.gz got
    // its own: blocks 6 and 7 belong to no partition.
    const uint32_t B = kBlock;
    SetUpBox({"--grow-ramdisk"});
    CutShort(1, 2 * B, 4 * B, static_cast<uint32_t>(New("zImage").size()), New("zImage"));

    SyslogCapture log;
    ASSERT_EQ(Update().status, 0) << log.Joined();
    EXPECT_TRUE(log.Contains("2 free blocks behind [zImage] count to it")) << log.Joined();
    std::vector<FisEntry> dir = ReadDirectory();
    ASSERT_EQ(dir.size(), 6u);
    ExpectNoOverlap(dir, 17 * B);
    ExpectLayoutIsDirectory();
    EXPECT_EQ(dir[1], (FisEntry{"zImage", 2 * B, 4 * B, static_cast<uint32_t>(New("zImage").size())}));
    EXPECT_EQ(dir[2], (FisEntry{"rd.gz", 6 * B, 8 * B, static_cast<uint32_t>(New("rd.bin").size())}));
    EXPECT_EQ(ReadFile("/dev/mtd1").value(), Holding(New("zImage"), 4 * B));
    EXPECT_EQ(ReadFile("/dev/mtd2").value(), Holding(New("rd.bin"), 8 * B));
    EXPECT_EQ(dir[3], (FisEntry{"vendor", 14 * B, B, 2048}));
}

namespace {

// A rerun on a flash whose partition `damaged` does not match its FIS entry,
// with the dumps of an earlier run in the backup folder, fails to write the
// ramdisk: it rolls back from those dumps to the flash of `before`, and the
// folder goes.
void ExpectRerunRestoresTheKeptBackup(const std::string &damaged, const Snapshot &before)
{
    SetFaults("mtd2", 0, 3);
    SyslogCapture log;
    EXPECT_EQ(Update().status, 20);
    EXPECT_TRUE(log.Contains("the partition [" + damaged + "] does not match its FIS entry: the backup in " + kPatch +
                             "/b@ckup is kept"))
        << log.Joined();
    EXPECT_FALSE(log.Contains("UPDTRollBack() fail")) << log.Joined();
    Snapshot after = Take();
    for (const auto &[dev, bytes] : before.files) EXPECT_TRUE(after.files[dev] == bytes) << dev;
    EXPECT_EQ(after.layout, before.layout);
    EXPECT_FALSE(Exists(kPatch + "/b@ckup"));
}

}  // namespace

TEST(FlashRoad, RerunAfterADamagedWriteRollsBackToTheFirstBackup)
{
    const uint32_t B = kBlock;
    struct Case {
        const char *what;
        std::function<void()> damage;
    } cases[] = {
        // The write of the new, longer zImage stopped after 100000 bytes.
        {"cut short", [] { WriteFile("/dev/mtd1", Holding(New("zImage").substr(0, 100000), 6 * B)); }},
        // Erased, nothing written yet.
        {"erased", [] { WriteFile("/dev/mtd1", Holding("", 6 * B)); }},
        // Written and verified, its entry not yet rewritten.
        {"entry not rewritten", [] { WriteFile("/dev/mtd1", Holding(New("zImage"), 6 * B)); }},
        // Killed after the kernel gave it its new place: the partition is
        // no longer the one of its entry.
        {"moved",
         [] {
             vemo::platform::MtdEmuFlash flash = Emulation();
             flash.parts[1].size = 5 * B;
             ASSERT_TRUE(vemo::platform::MtdEmuSave("/dev", flash));
             vemo::test::RemoveTree(vemo::platform::MtdEmuImagePath("/dev"));
             WriteFile("/dev/mtd1", Holding(Old("zImage"), 5 * B));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUpBox();
        Snapshot before = Take();
        // The dumps the interrupted run made of the whole flash.
        const char *names[] = {"RedBoot", "zImage", "rd.gz", "vendor", "RedBoot Config", "FIS Directory"};
        for (int i = 0; i < 6; i++)
            WriteFile(kPatch + "/b@ckup/mtd_" + names[i], before.files["/dev/mtd" + std::to_string(i)]);
        std::string fis = before.files["/dev/mtd5"];
        c.damage();

        // The rerun fails to write the ramdisk: the flash is put back as
        // the first run found it.
        ExpectRerunRestoresTheKeptBackup("zImage", before);
    }

    // A whole flash is dumped afresh: a leftover folder is not taken for
    // this run's backup.
    SetUpBox();
    WriteFile(kPatch + "/b@ckup/mtd_zImage", "left by an earlier run");
    SetFaults("mtd2", 0, 3);
    Snapshot before = Take();
    SyslogCapture log;
    EXPECT_EQ(Update().status, 20);
    EXPECT_FALSE(log.Contains("does not match its FIS entry")) << log.Joined();
    EXPECT_TRUE(Take().files == before.files);
}

TEST(FlashRoad, BadPatchImagesAreRefusedBeforeTheFlashIsTouched)
{
    SetUpBox();
    Snapshot before = Take();
    const std::string rd = New("rd.bin"), z = New("zImage");
    const std::string list = ReadFile(kPatch + "/checksum.vemo").value_or("");
    struct Case {
        const char *what;
        std::function<void()> damage;
        const char *logged;
    } cases[] = {
        // Its line in the patch's checksum.vemo lists the whole image.
        {"truncated rd.bin", [&] { WriteFile(kPatch + "/rd.bin", rd.substr(0, rd.size() / 2)); },
         "[/volume1/upd@te/rd.bin] does not match the patch's checksum.vemo (0x"},
        // A list that has no line for the image vouches for nothing.
        {"truncated rd.bin without a line in the list",
         [&] {
             WriteFile(kPatch + "/rd.bin", rd.substr(0, rd.size() / 2));
             std::string kept;
             size_t pos = 0;
             while (pos < list.size()) {
                 size_t nl = list.find('\n', pos);
                 std::string line = list.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos + 1);
                 pos = nl == std::string::npos ? list.size() : nl + 1;
                 if (line.find(" rd.bin ") == std::string::npos) kept += line;
             }
             ASSERT_NE(kept, list);
             WriteFile(kPatch + "/checksum.vemo", kept);
         },
         "[/volume1/upd@te/rd.bin] has no line in the patch's checksum.vemo: it is not written"},
        {"zImage a link to /etc/passwd",
         [&] {
             unlink((kPatch + "/zImage").c_str());
             ASSERT_EQ(symlink("/etc/passwd", (kPatch + "/zImage").c_str()), 0);
         },
         "[/volume1/upd@te/zImage] of the patch is no regular file: it is not written"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Restore(before);
        WriteFile(kPatch + "/rd.bin", rd);
        WriteFile(kPatch + "/checksum.vemo", list);
        unlink((kPatch + "/zImage").c_str());
        WriteFile(kPatch + "/zImage", z);
        c.damage();
        SyslogCapture log;
        EXPECT_EQ(Update().status, 19);
        EXPECT_EQ(Progress(), "P:-19:      ");
        EXPECT_TRUE(log.Contains(c.logged)) << log.Joined();
        EXPECT_TRUE(log.Contains("fail to initialize patch info ")) << log.Joined();
        // Not a byte of the flash changed; nothing was dumped or staged.
        EXPECT_TRUE(Take() == before);
        EXPECT_FALSE(Exists(kPatch + "/b@ckup"));
        EXPECT_FALSE(Exists("/volume1/VemoUpgrade.tar"));
    }
}

TEST(FlashRoad, ABackupIsKeptUntilTheFlashIsWhole)
{
    SetUpBox({"--write-fault", "mtd2"});
    Snapshot before = Take();
    // The rollback's own copy of rd.gz fails as well.
    ASSERT_EQ(vemo::RunCommand({"/bin/cp", "/bin/dd", "/tmp/real-dd"}), 0);
    vemo::test::FakeToolOptions failing;
    failing.shell = "case \"$1\" in if=*/b@ckup/mtd_rd.gz) exit 1 ;; esac\nexec /tmp/real-dd \"$@\"";
    vemo::test::InstallFakeTool("/bin/dd", failing);
    {
        SyslogCapture log;
        EXPECT_EQ(Update().status, 20);
        EXPECT_TRUE(log.Contains("UPDTRollBack() fail")) << log.Joined();
        EXPECT_TRUE(log.Contains("the flash is neither old nor new: its backup " + kPatch + "/b@ckup is kept"))
            << log.Joined();
    }
    // rd.gz is left erased; the dumps of every partition stay, and the
    // advice names them.
    EXPECT_EQ(ReadFile("/dev/mtd2").value(), Holding("", 6 * kBlock));
    EXPECT_EQ(ReadFile("/dev/mtd1").value(), before.files["/dev/mtd1"]);
    const char *names[] = {"RedBoot", "zImage", "rd.gz", "vendor", "RedBoot Config", "FIS Directory"};
    for (int i = 0; i < 6; i++)
        EXPECT_TRUE(ReadFile(kPatch + "/b@ckup/mtd_" + names[i]) == before.files["/dev/mtd" + std::to_string(i)])
            << names[i];
    EXPECT_EQ(Advice(), "extramsg=\"The flash holds neither the old nor the new system. Its backup is kept in " +
                            kPatch + "/b@ckup: please upgrade again before the system restarts.\"\n");
    // The staged set stays with the dumps: the new ramdisk such a flash may
    // hold boots into it.
    EXPECT_TRUE(Exists("/volume1/VemoUpgrade.tar"));
    EXPECT_TRUE(Exists("/volume1/VemoUpgradeIndexdb.tgz"));
    ASSERT_EQ(vemo::RunCommand({"/bin/cp", "/tmp/real-dd", "/bin/dd"}), 0);

    // A rerun that fails again restores the flash from the kept dumps, as
    // the first run found it; then the backup goes.
    ExpectRerunRestoresTheKeptBackup("rd.gz", before);
    // And one without faults ends with the new images; the advice of the
    // failed runs no longer holds and goes.
    ASSERT_NE(Advice().find("extramsg="), std::string::npos);
    SyslogCapture log;
    ASSERT_EQ(Update().status, 0) << log.Joined();
    EXPECT_EQ(ReadFile("/dev/mtd1").value(), Holding(New("zImage"), 6 * kBlock));
    EXPECT_EQ(ReadFile("/dev/mtd2").value(), Holding(New("rd.bin"), 6 * kBlock));
    EXPECT_FALSE(Exists(kPatch + "/b@ckup"));
    EXPECT_EQ(Advice().find("extramsg="), std::string::npos) << Advice();
    EXPECT_TRUE(Exists("/volume1/VemoUpgrade.tar"));
    EXPECT_FALSE(vemo::test::ListDir("/volume1/VemoUpgradePackages").empty());
    EXPECT_TRUE(Exists("/volume1/VemoUpgradeIndexdb.tgz"));
}

TEST(FlashRoad, ADamagedRootArchiveIsNotMovedAndTheFlashGoesBack)
{
    // Too little room to decompress: the archive would be moved as it is.
    SetUpBox({"--volume-free", "4M"});
    Snapshot before = Take();
    std::string hda1 = ReadFile(kPatch + "/hda1.tgz").value();
    WriteFile(kPatch + "/hda1.tgz", hda1.substr(0, hda1.size() - 100));
    SyslogCapture log;
    EXPECT_EQ(Update().status, 26);
    EXPECT_EQ(Progress(), "C:-26:      ");
    EXPECT_TRUE(log.Contains("Require ")) << log.Joined();
    EXPECT_TRUE(log.Contains("/volume1/upd@te/hda1.tgz is damaged: it is not staged")) << log.Joined();
    EXPECT_TRUE(Take() == before);
    EXPECT_FALSE(Exists(kPatch + "/b@ckup"));
    ExpectStagingTakenBack();

    // A whole archive is moved before the first erase; a write that fails
    // puts it back into the patch with the old images.
    WriteFile(kPatch + "/hda1.tgz", hda1);
    Restore(before, "mtd2", 0, 3);
    {
        SyslogCapture log2;
        EXPECT_EQ(Update().status, 20);
        EXPECT_TRUE(log2.Contains("Move hda1.tgz to VemoUpgrade.tar.gz")) << log2.Joined();
        EXPECT_TRUE(Take() == before);
        ExpectStagingTakenBack();
        EXPECT_EQ(ReadFile(kPatch + "/hda1.tgz").value_or(""), hda1);
    }
    // Without the fault: the moved archive and the new images.
    Restore(before);
    ASSERT_EQ(Update().status, 0);
    EXPECT_EQ(ReadFile("/volume1/VemoUpgrade.tar.gz").value_or(""), hda1);
    EXPECT_FALSE(Exists(kPatch + "/hda1.tgz"));
}

TEST(FlashRoad, OneUpdaterAtATime)
{
    SetUpBox();
    RunResult first = SecondUpdaterWhileTheFirstRuns(kPatch);
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(Progress().substr(0, 4), "R:0:");
    EXPECT_EQ(UpdateLogEvents().back(), "Congratulation!! The update has been completed!!");
    EXPECT_EQ(ReadFile("/dev/mtd1").value(), Holding(New("zImage"), 6 * kBlock));
    EXPECT_EQ(ReadFile("/dev/mtd2").value(), Holding(New("rd.bin"), 6 * kBlock));
    // The first one's staged set is whole.
    EXPECT_TRUE(Exists("/volume1/VemoUpgrade.tar"));
    EXPECT_FALSE(vemo::test::ListDir("/volume1/VemoUpgradePackages").empty());
    EXPECT_TRUE(Exists("/volume1/VemoUpgradeIndexdb.tgz"));
    EXPECT_FALSE(Exists(kPatch + "/b@ckup"));
}

TEST(FlashRoad, FisWriteFaultsThatLeaveTheOldFlashSaySo)
{
    // The FIS directory refuses its writes: the update's, then the
    // rollback's. The partitions are rewritten from their dumps and the
    // directory never changed: the flash reads as the old system.
    SetUpBox();
    Snapshot before = Take();
    for (uint32_t faults : {2u, 3u}) {
        SCOPED_TRACE(faults);
        Restore(before, "mtd5", 0, faults);
        unlink("/tmp/update.message");
        SyslogCapture log;
        EXPECT_EQ(Update().status, 20);
        EXPECT_TRUE(log.Contains("UPDTRollBack() fail")) << log.Joined();
        EXPECT_TRUE(log.Contains("the flash reads as its backup: it holds the old system")) << log.Joined();
        EXPECT_FALSE(log.Contains("the flash is neither old nor new")) << log.Joined();
        EXPECT_EQ(Advice(),
                  "extramsg=\"The flash holds the old system: the update was not applied. Please upgrade "
                  "again.\"\n");
        Snapshot after = Take();
        EXPECT_TRUE(after.files == before.files);
        EXPECT_EQ(after.layout, before.layout);
        EXPECT_FALSE(Exists(kPatch + "/b@ckup"));
    }
}
