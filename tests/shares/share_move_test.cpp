// Share data moved between volumes through "@tmp": the two-step move, the
// incomplete copies that keep the old folder, the folder moved aside and the
// bounded folder removal.
#include <sys/mount.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "internal_volumes.h"
#include "testkit.h"
#include "vemo_copy.h"
#include "vemo_share.h"
#include "vlibc_error.h"

using namespace vemo::test;

namespace {

// Moves small trees between mounted test volumes and checks after each call what arrived, what is
// gone and what is left in "@tmp". The ShareMove cases run once on a USB pair and once on an
// internal pair, with the old tree set up afresh each time. A staged move first copies to "@tmp"
// at the root of the new volume, then renames that copy into place and removes the old folder; a
// direct move skips the staging. The failure cases share one rule: the old folder stays whole
// until the new one is complete.
const std::string kUsb1 = "/volumeUSB1/usbshare";
const std::string kUsb2 = "/volumeUSB2/usbshare";

// Does not follow a link at the path. The mask keeps the set-id and sticky bits, so a comparison
// with 0777 also proves that none of them is set. If the path is missing, the check fails and the
// mode returned is 0.
mode_t ModeOf(const std::string &path)
{
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Shared by the cancelled copies, so it has to be set to 0 before each of them; otherwise the next
// copy would be cancelled at its first entry.
int g_entries = 0;
// The first call returns 0 and lets one entry through; the second and all later calls return 1.
int CancelAtSecondEntry() { return ++g_entries >= 2; }

// Two volumes the data moves between: their roots and how they are made.
struct VolumePair {
    const char *name;
    std::string from;
    std::string to;
    // A function rather than a finished mount, because the table is built once while the volumes
    // are mounted anew for each test.
    void (*mount)();
};

// GoogleTest finds this by the argument's namespace, so it has to stay in the same one as
// VolumePair. Failures then show the pair's name.
void PrintTo(const VolumePair &pair, std::ostream *os) { *os << pair.name; }

void MountUsbPair()
{
    // USB volumes have their records from the mount table.
    MountTmpfs(kUsb1, 8 << 20, "/dev/sdq1");
    MountTmpfs(kUsb2, 8 << 20, "/dev/sdr1");
}

void MountInternalPair()
{
    // Internal volumes have theirs through the storage spaces.
    MountInternalVolumes({{1, 2, 8 << 20}, {2, 3, 8 << 20}});
}

// Copies the two path strings while it is being initialised, so it must stay below them in the
// same source file.
const VolumePair kPairs[] = {
    {"Usb", kUsb1, kUsb2, MountUsbPair},
    {"Internal", "/volume1", "/volume2", MountInternalPair},
};

// The destination volume starts without entries, which lets the tests compare complete folder
// listings rather than look for single names.
class ShareMove : public ::testing::TestWithParam<VolumePair> {
protected:
    // The volumes must be mounted before the tree is written, or the mount would hide the files
    // just made.
    void SetUp() override
    {
        acl_ = InstallFakeTool(VEMO_COPY_ACL_TOOL);
        GetParam().mount();
        WriteTree(old_, {{"a.txt", "a"}, {"sub/b.txt", "b"}, {"sub/deep/c", "c"}});
    }
    // The old folder is exactly as it was set up.
    void ExpectOldWhole() const
    {
        // One file at each depth is read by content. Files that a test adds later are not covered
        // and need a check of their own.
        EXPECT_EQ(ReadFile(old_ + "/a.txt"), "a");
        EXPECT_EQ(ReadFile(old_ + "/sub/b.txt"), "b");
        EXPECT_EQ(ReadFile(old_ + "/sub/deep/c"), "c");
    }
    // Members are initialised in the order they are declared, so both volume roots have to come
    // before the paths built from them.
    const std::string from_ = GetParam().from;
    const std::string to_ = GetParam().to;
    const std::string old_ = from_ + "/docs";
    const std::string new_ = to_ + "/docs";
    FakeTool acl_;
};

// The suffix becomes part of the test's name, so a pair's name may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Volumes, ShareMove, ::testing::ValuesIn(kPairs),
                         [](const ::testing::TestParamInfo<VolumePair> &info) { return std::string(info.param.name); });

TEST_P(ShareMove, ThroughTmpTheDataEndsAtTheNewPath)
{
    // What the copy leaves behind by design: a link, a pipe, a "._" name and
    // the names "@tmp" of a folder and of a file.
    const std::vector<std::string> skipped = {"/link", "/pipe", "/sub/._a.txt", "/@tmp", "/sub/deep/@tmp"};
    // The tool gets the folders it sets as names of this process's open
    // descriptors: it writes down where they lead.
    FakeToolOptions tool;
    // The descriptor has to be resolved while the tool runs, since its number means nothing once
    // the move has closed it. Results are appended, so the last line belongs to the last call.
    tool.shell = "[ \"$1\" = -copy ] && readlink \"$3\" >> /tmp/acl_targets";
    acl_ = InstallFakeTool(VEMO_COPY_ACL_TOOL, tool);
    // Lines from an earlier run would otherwise be taken for targets of this one.
    unlink("/tmp/acl_targets");
    ASSERT_EQ(symlink("a.txt", (old_ + "/link").c_str()), 0);
    ASSERT_EQ(mkfifo((old_ + "/pipe").c_str(), 0644), 0);
    WriteFile(old_ + "/sub/._a.txt", "apple");
    WriteFile(old_ + "/@tmp/x", "x");
    WriteFile(old_ + "/sub/deep/@tmp", "t");
    // Attribute stores: of a file (stream and per-file folder) and of the
    // share folder itself.
    WriteFile(old_ + "/@eaDir/a.txt@VemoEAStream", "ea-a");
    WriteFile(old_ + "/sub/@eaDir/b.txt/THUMB_S.jpg", "thumb");
    // The store of the share folder itself lies beside that folder, not in it, so copying the tree
    // alone would leave it behind.
    WriteFile(from_ + "/@eaDir/docs@VemoEAStream", "ea-docs");
    SyslogCapture log;
    ASSERT_EQ(VEMOShareMove(old_.c_str(), new_.c_str(), VEMO_SHARE_MOVE_BOTH, nullptr), 0);
    EXPECT_EQ(ReadFile(new_ + "/a.txt"), "a");
    EXPECT_EQ(ReadFile(new_ + "/sub/deep/c"), "c");
    EXPECT_EQ(ModeOf(new_), 0777u);
    EXPECT_FALSE(Exists(old_));
    // The staging folder itself stays, but nothing may be left in it.
    EXPECT_EQ(ListDir(to_ + "/@tmp"), std::vector<std::string>{});
    // Each was not copied and is named before its folder goes.
    for (const std::string &entry : skipped) {
        EXPECT_FALSE(Exists(new_ + entry)) << entry;
        // The brackets make the match cover the whole path, so a longer path that merely contains
        // this one does not count.
        EXPECT_TRUE(log.Contains("[" + old_ + entry + "]")) << entry;
    }
    // A file that was copied must not be reported as left behind.
    EXPECT_FALSE(log.Contains(old_ + "/sub/b.txt"));
    EXPECT_EQ(ReadFile(new_ + "/@eaDir/a.txt@VemoEAStream"), "ea-a");
    EXPECT_EQ(ReadFile(new_ + "/sub/@eaDir/b.txt/THUMB_S.jpg"), "thumb");
    EXPECT_EQ(ReadFile(to_ + "/@eaDir/docs@VemoEAStream"), "ea-docs");
    EXPECT_FALSE(Exists(from_ + "/@eaDir/docs@VemoEAStream"));
    std::vector<std::string> calls = acl_.CommandLines();
    ASSERT_FALSE(calls.empty());
    // Searching backwards from position 0 tests for a prefix. The path names this process by its
    // number, because "self" would mean the tool's own process when the tool opens it.
    EXPECT_EQ(calls.back().rfind("-copy " + old_ + " /proc/" + std::to_string(getpid()) + "/fd/", 0), 0u)
        << calls.back();
    std::vector<std::string> targets = FileLines("/tmp/acl_targets");
    ASSERT_FALSE(targets.empty());
    // A descriptor's link shows where the folder is at that moment. The final path here, rather
    // than the one under "@tmp", shows that the last call came after the rename.
    EXPECT_EQ(targets.back(), new_);
}

TEST_P(ShareMove, AnIncompleteCopyKeepsTheOldFolder)
{
    // A cancel stops the copy after its first entry.
    for (int step : {VEMO_SHARE_MOVE_BOTH, VEMO_SHARE_MOVE_DIRECT}) {
        SCOPED_TRACE(step);
        // With the count back at 0, one entry is copied and the second one cancels, so the copy is
        // partial rather than empty.
        g_entries = 0;
        VEMO_COPY_OPTION opt{};
        opt.pfnCancel = CancelAtSecondEntry;
        // Even with stopping on errors turned off, a cancelled copy has to count as failed.
        opt.stopOnError = 0;
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(VEMOShareMove(old_.c_str(), new_.c_str(), step, &opt), -1);
        EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_COPY);
        ExpectOldWhole();
        EXPECT_FALSE(Exists(new_));
        // The partial copy is cleared away whether it was staged or written directly.
        EXPECT_FALSE(Exists(to_ + "/@tmp/docs"));
    }

    // A file that cannot be read fails the copy, whatever stopOnError says.
    WriteFile(old_ + "/sub/secret", "s");
    // Root can read a file whatever its mode, so the mode matters only because the child below
    // gives up root.
    ASSERT_EQ(chmod((old_ + "/sub/secret").c_str(), 0000), 0);
    // The child must be able to enter the old folders and write to the new volume; otherwise the
    // move would fail for a reason other than the unreadable file.
    for (const std::string &d : {old_, old_ + "/sub", old_ + "/sub/deep", to_}) ASSERT_EQ(chmod(d.c_str(), 0777), 0);
    for (int step : {VEMO_SHARE_MOVE_BOTH, VEMO_SHARE_MOVE_DIRECT}) {
        SCOPED_TRACE(step);
        // The identity is changed in a child so that the test itself stays root for the next step
        // and for its own checks.
        int status = RunInChild([&] {
            // The group has to change first, because a process that has given up its root user id
            // may no longer do so. The exit codes 10, 11 and 12 tell which of the three steps went
            // wrong.
            if (setegid(100) != 0 || seteuid(1024) != 0) return 10;
            VEMO_COPY_OPTION o{};
            if (VEMOShareMove(old_.c_str(), new_.c_str(), step, &o) != -1) return 11;
            return VLIBCErrorStateCode() == VLIBERR_COPY ? 0 : 12;
        });
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        ExpectOldWhole();
        EXPECT_TRUE(Exists(old_ + "/sub/secret"));
        EXPECT_FALSE(Exists(new_));
        EXPECT_FALSE(Exists(to_ + "/@tmp/docs"));
    }
}

TEST_P(ShareMove, AFailedMoveInKeepsTheOldFolder)
{
    // The staged copy cannot be renamed into a folder that does not exist.
    const std::string orphan = to_ + "/missing/docs";
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VEMOShareMove(old_.c_str(), orphan.c_str(), VEMO_SHARE_MOVE_BOTH, nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_MOVE_DATA);
    ExpectOldWhole();
    // The missing parent is not created on the way, and the staged copy is removed again.
    EXPECT_EQ(ListDir(to_), std::vector<std::string>{"@tmp"});
    EXPECT_EQ(ListDir(to_ + "/@tmp"), std::vector<std::string>{});
}

TEST_P(ShareMove, AReadOnlyVolumeIsRefusedBeforeAnyWrite)
{
    // Remounted after SetUp, since the volume has to be writable while it is being made.
    ASSERT_EQ(mount(nullptr, to_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    for (int step : {VEMO_SHARE_MOVE_TO_TMP, VEMO_SHARE_MOVE_DIRECT, VEMO_SHARE_MOVE_BOTH}) {
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(VEMOShareMove(old_.c_str(), new_.c_str(), step, nullptr), -1) << step;
        EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_READ_ONLY_FS) << step;
    }
    // Not even "@tmp" was made, so the check comes before the first folder is created.
    EXPECT_EQ(ListDir(to_), std::vector<std::string>{});
    ExpectOldWhole();
}

TEST(ShareMoveInternal, ACrashedVolumeIsRefusedBeforeAnyWrite)
{
    // The last field of the second entry marks that volume as crashed.
    MountInternalVolumes({{1, 2, 4 << 20}, {2, 3, 4 << 20, true}});
    WriteTree("/volume1/docs", {{"a.txt", "a"}});
    SyslogCapture log;
    for (int step : {VEMO_SHARE_MOVE_TO_TMP, VEMO_SHARE_MOVE_DIRECT}) {
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(VEMOShareMove("/volume1/docs", "/volume2/docs", step, nullptr), -1) << step;
        EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_READ_ONLY_FS) << step;
    }
    // A crashed volume gives the same error code as a read-only one, so the log is what tells the
    // two apart.
    EXPECT_TRUE(log.Contains("/volume2/docs is crashed")) << log.Joined();
    EXPECT_EQ(ListDir("/volume2"), std::vector<std::string>{});
    EXPECT_EQ(ReadFile("/volume1/docs/a.txt"), "a");
    // A volume without a record is refused as unknown.
    VLIBCErrorStateSetCode(0);
    // Mounted outside the set of internal volumes made above, so there is a real folder here but
    // no record for it.
    MountTmpfs("/volume3", 1 << 20, "/dev/md9");
    EXPECT_EQ(VEMOShareMove("/volume1/docs", "/volume3/docs", VEMO_SHARE_MOVE_TO_TMP, nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_NO_VOLUME);
    EXPECT_EQ(ListDir("/volume3"), std::vector<std::string>{});
}

TEST_P(ShareMove, StepsOneAndTwoApartAndTheirArguments)
{
    // A staged copy left by an earlier run is replaced.
    WriteTree(to_ + "/@tmp/docs", {{"stale", "s"}, {"a.txt", "old"}});
    ASSERT_EQ(VEMOShareMove(old_.c_str(), new_.c_str(), VEMO_SHARE_MOVE_TO_TMP, nullptr), 0);
    // The full listing shows that the staged copy was replaced and not merged, as "stale" would
    // otherwise still be there.
    EXPECT_EQ(ListDir(to_ + "/@tmp/docs"), (std::vector<std::string>{"a.txt", "sub"}));
    EXPECT_EQ(ReadFile(to_ + "/@tmp/docs/a.txt"), "a");
    EXPECT_EQ(ReadFile(to_ + "/@tmp/docs/sub/b.txt"), "b");
    ExpectOldWhole();
    EXPECT_FALSE(Exists(new_));
    // Step 4 removes the staged copy only.
    ASSERT_EQ(VEMOShareMove(nullptr, new_.c_str(), VEMO_SHARE_MOVE_CLEAN, nullptr), 0);
    EXPECT_FALSE(Exists(to_ + "/@tmp/docs"));
    ExpectOldWhole();

    // Step 2 with equal paths moves the staged copy in and removes nothing else.
    WriteTree(from_ + "/@tmp/docs", {{"new.txt", "n"}});
    // Serves twice: as a neighbour that must not be touched, and as a real folder for the path
    // with ".." used further down.
    WriteFile(from_ + "/other/x", "x");
    // The staged copy replaces the old contents, so a.txt and sub are gone. The usual removal of
    // the old folder has to be skipped here, because that path now holds the new data.
    ASSERT_EQ(VEMOShareMove(old_.c_str(), old_.c_str(), VEMO_SHARE_MOVE_FROM_TMP, nullptr), 0);
    EXPECT_EQ(ListDir(old_), std::vector<std::string>{"new.txt"});
    EXPECT_FALSE(Exists(from_ + "/@tmp/docs"));
    EXPECT_EQ(ReadFile(from_ + "/other/x"), "x");

    // As text the second path does not begin with the old folder; it lies inside only once the
    // ".." is resolved.
    const std::string inner = old_ + "/inner", dotted = from_ + "/other/../docs/inner";
    // Gives the refused second step something it could move, so the refusal cannot come from a
    // missing staged copy.
    WriteTree(from_ + "/@tmp/inner", {{"staged", "s"}});
    struct Case {
        const char *oldPath;
        const char *newPath;
        int step;
    };
    // The paths are held as plain pointers, so the strings behind them have to outlive the table.
    const Case bad[] = {
        {nullptr, new_.c_str(), VEMO_SHARE_MOVE_BOTH},
        {"/tmp/x", new_.c_str(), VEMO_SHARE_MOVE_TO_TMP},
        {old_.c_str(), "/tmp/x", VEMO_SHARE_MOVE_DIRECT},
        {old_.c_str(), to_.c_str(), VEMO_SHARE_MOVE_TO_TMP},  // a volume root has no folder name
        {old_.c_str(), new_.c_str(), 5},
        // One folder inside the other, also once resolved.
        {old_.c_str(), inner.c_str(), VEMO_SHARE_MOVE_BOTH},
        {old_.c_str(), inner.c_str(), VEMO_SHARE_MOVE_FROM_TMP},
        {old_.c_str(), inner.c_str(), VEMO_SHARE_MOVE_DIRECT},
        {old_.c_str(), dotted.c_str(), VEMO_SHARE_MOVE_DIRECT},
        {inner.c_str(), old_.c_str(), VEMO_SHARE_MOVE_TO_TMP},
        {inner.c_str(), old_.c_str(), VEMO_SHARE_MOVE_FROM_TMP},
    };
    for (const Case &c : bad) {
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(VEMOShareMove(c.oldPath, c.newPath, c.step, nullptr), -1) << c.step;
        EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER) << c.step;
    }
    // Just the "@tmp" left by the first step, so none of the refused calls wrote to the new
    // volume.
    EXPECT_EQ(ListDir(to_), std::vector<std::string>{"@tmp"});
    EXPECT_EQ(ListDir(old_), std::vector<std::string>{"new.txt"});
    EXPECT_TRUE(Exists(from_ + "/@tmp/inner/staged"));
}

TEST_P(ShareMove, StagingIsAtTheVolumeRoot)
{
    // Whatever the box says of USB volumes, and however deep the new
    // folder lies, the staged copy is <volume root>/@tmp/<name>.
    const char *kDefaults = "/etc.defaults/vemoinfo.conf";
    // Added to the end of the present text, so the settings already there stay in force.
    WriteFile(kDefaults, ReadFile(kDefaults).value_or("") + "support_usb_volume=\"yes\"\n");
    const std::string deep = to_ + "/projects/2024/docs";
    // The parent has to exist beforehand, as moving in does not create it.
    MakeDirs(to_ + "/projects/2024");
    ASSERT_EQ(VEMOShareMove(old_.c_str(), deep.c_str(), VEMO_SHARE_MOVE_TO_TMP, nullptr), 0);
    // The staged name is the last component alone: "projects/2024/docs" is staged as "docs".
    EXPECT_EQ(ReadFile(to_ + "/@tmp/docs/sub/deep/c"), "c");
    EXPECT_EQ(ListDir(to_ + "/projects/2024"), std::vector<std::string>{});
    ASSERT_EQ(VEMOShareMove(old_.c_str(), deep.c_str(), VEMO_SHARE_MOVE_FROM_TMP, nullptr), 0);
    EXPECT_EQ(ReadFile(deep + "/sub/deep/c"), "c");
    EXPECT_EQ(ListDir(to_ + "/@tmp"), std::vector<std::string>{});
    EXPECT_FALSE(Exists(old_));
}

TEST_P(ShareMove, TheDatabaseFolderIsPrivate)
{
    const std::string oldDb = from_ + "/@database/mysql";
    const std::string newDb = to_ + "/@database/mysql";
    WriteFile(oldDb + "/ibdata", "db");
    // A file has the name of the folder that is needed, and the move has to replace it to succeed.
    WriteFile(to_ + "/@database", "in the way");
    WriteTree(to_ + "/@tmp/mysql", {{"ibdata", "db"}});
    // Forgets earlier calls of the tool, so the check below sees those of this move alone.
    acl_.Clear();
    ASSERT_EQ(VEMOShareMove(oldDb.c_str(), newDb.c_str(), VEMO_SHARE_MOVE_FROM_TMP, nullptr), 0);
    EXPECT_EQ(ReadFile(newDb + "/ibdata"), "db");
    // Both the parent and the moved folder are closed to others, where an ordinary share folder
    // ends up with 0777.
    EXPECT_EQ(ModeOf(to_ + "/@database"), 0700u);
    EXPECT_EQ(ModeOf(newDb), 0700u);
    // Copying the old folder's ACL could open the private folder again, so no command may begin
    // with "-copy".
    for (const std::string &line : acl_.CommandLines()) EXPECT_NE(line.rfind("-copy", 0), 0u) << line;
    EXPECT_FALSE(Exists(oldDb));
}

TEST_P(ShareMove, DirectCopyMovesTheOldFolderAsideAndRemovesIt)
{
    // Onto itself there is nothing to copy and nothing to remove.
    EXPECT_EQ(VEMOShareMove(old_.c_str(), (old_ + "/").c_str(), VEMO_SHARE_MOVE_DIRECT, nullptr), 0);
    ExpectOldWhole();
    EXPECT_EQ(VEMOShareMove(old_.c_str(), old_.c_str(), VEMO_SHARE_MOVE_DIRECT, nullptr), 0);
    ExpectOldWhole();

    WriteFile(old_ + "/sub/@eaDir/b.txt@VemoEAStream", "ea-b");
    WriteFile(from_ + "/@eaDir/docs@VemoEAStream", "ea-docs");
    ASSERT_EQ(VEMOShareMove(old_.c_str(), new_.c_str(), VEMO_SHARE_MOVE_DIRECT, nullptr), 0);
    EXPECT_EQ(ReadFile(new_ + "/sub/deep/c"), "c");
    EXPECT_EQ(ReadFile(new_ + "/sub/@eaDir/b.txt@VemoEAStream"), "ea-b");
    EXPECT_EQ(ReadFile(to_ + "/@eaDir/docs@VemoEAStream"), "ea-docs");
    EXPECT_FALSE(Exists(old_));
    // The store of the folder moved aside went with it.
    EXPECT_FALSE(Exists(from_ + "/@eaDir/docs@VemoEAStream"));
    // The old folder was parked in "@tmp" on its own volume before it was removed. Nothing remains
    // of it there, though the staging folder does.
    EXPECT_EQ(ListDir(from_ + "/@tmp"), std::vector<std::string>{});
}

TEST(ShareMove2Tmp, StagedNames)
{
    MountTmpfs("/volume2", 1 << 20);
    WriteFile("/volume2/a/b/f", "f");
    WriteFile("/volume2/photo/p", "p");
    char out[4096] = "";
    VLIBCErrorStateSetCode(0);
    // The path below the volume is kept under "@tmp", so "a/b" needs a folder "@tmp/a". It is not
    // created by the call, and the rename fails with the source still in place.
    EXPECT_EQ(VEMOShareMove2Tmp("/volume2/a/b", out, sizeof out), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_MOVE_DATA);
    EXPECT_TRUE(Exists("/volume2/a/b/f"));
    // The staging folder is made even though the move then fails.
    EXPECT_EQ(ModeOf("/volume2/@tmp"), 0777u);

    // With the parent there, the path that failed above can be moved.
    MakeDirs("/volume2/@tmp/a");
    for (const char *path : {"/volume2/a/b", "/volume2/photo"}) {
        SCOPED_TRACE(path);
        time_t before = time(nullptr);
        ASSERT_EQ(VEMOShareMove2Tmp(path, out, sizeof out), 0);
        time_t after = time(nullptr);
        // Eight characters skip "/volume2", so for "/volume2/photo" the staged name has to begin
        // with "/volume2/@tmp/photo." and end with a time.
        std::string staged(out), prefix = std::string("/volume2/@tmp") + (path + 8) + ".";
        ASSERT_EQ(staged.rfind(prefix, 0), 0u) << staged;
        long stamp = std::stol(staged.substr(prefix.size()));
        // The stamp is in whole seconds and the clock may tick during the call, so it is held
        // between two readings instead of compared with one.
        EXPECT_GE(stamp, before);
        EXPECT_LE(stamp, after);
        EXPECT_FALSE(Exists(path));
        EXPECT_TRUE(Exists(staged));
    }
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VEMOShareMove2Tmp("/tmp/x", out, sizeof out), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_MISSING_PART);
    char small[12];
    WriteFile("/volume2/c/f", "f");
    // Twelve bytes hold 11 characters of the staged path. The cut name is not an error, and the
    // call still reports success.
    ASSERT_EQ(VEMOShareMove2Tmp("/volume2/c", small, sizeof small), 0);
    EXPECT_STREQ(small, "/volume2/@t");
}

TEST(ShareRemoveDir, OnlyFoldersInsideAVolumeGo)
{
    MountTmpfs("/volume1", 1 << 20);
    MakeDirs("/tmp/x");
    WriteFile("/volume1/real/f", "f");
    ASSERT_EQ(symlink("real", "/volume1/link"), 0);
    WriteFile("/volume1/kept/f", "f");
    struct Case {
        const char *path;
        int flags;
        // A path that must still exist after the call, which for some cases is something inside or
        // behind the path given.
        const char *stays;
    };
    const Case cases[] = {
        {"/tmp/x", 0, "/tmp/x"},
        {"/volume1", 0, "/volume1/real/f"},
        {"/volume1/", 0, "/volume1/real/f"},
        {"/volume1/../etc", 0, "/etc/passwd"},
        {"/volume1/./real", 0, "/volume1/real/f"},
        {"/volume1/link", 0, "/volume1/real/f"},
        {"/volume1/missing", 0, "/volume1/real/f"},
        {"/volume1/kept", 1, "/volume1/kept/f"},
    };
    for (const Case &c : cases) {
        // A refusal returns 1 just as a removal does, so what is left on disk is the real check.
        // With flag 1 even an ordinary folder stays.
        EXPECT_EQ(SHAREIRemoveDir(c.path, c.flags), 1) << c.path;
        EXPECT_TRUE(Exists(c.stays)) << c.path;
    }
    // The link is neither followed nor removed itself.
    EXPECT_TRUE(Exists("/volume1/link"));

    // A folder inside goes with its attribute store.
    WriteFile("/volume1/@eaDir/real@VemoEAStream", "ea");
    // A store has two forms, a stream file with a suffix and a folder of the same name, and both
    // have to go.
    WriteFile("/volume1/@eaDir/real/VEMO@x", "x");
    EXPECT_EQ(SHAREIRemoveDir("/volume1/real", 0), 1);
    EXPECT_FALSE(Exists("/volume1/real"));
    EXPECT_FALSE(Exists("/volume1/@eaDir/real@VemoEAStream"));
    EXPECT_FALSE(Exists("/volume1/@eaDir/real"));

    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(SHAREIRemoveDir(nullptr, 0), -1);
    // A negative flag is refused with -1, unlike a path that is merely left alone.
    EXPECT_EQ(SHAREIRemoveDir("/volume1/kept", -1), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
}

TEST(ShareDestFolder, KeepOrRemake)
{
    MountTmpfs("/volume1", 1 << 20);
    WriteFile("/volume1/d/old", "o");
    EXPECT_EQ(VEMOShareSetDestFolder("/volume1/d", 1, 0777), 0);
    EXPECT_TRUE(Exists("/volume1/d/old"));
    // With 0 as the second argument the folder is emptied by removing it and making it again with
    // the given mode, where 1 kept the old file above.
    EXPECT_EQ(VEMOShareSetDestFolder("/volume1/d", 0, 0750), 0);
    EXPECT_EQ(ListDir("/volume1/d"), std::vector<std::string>{});
    EXPECT_EQ(ModeOf("/volume1/d"), 0750u);
    // A volume root is never removed, so it cannot be made again.
    VLIBCErrorStateSetCode(0);
    WriteFile("/volume1/keep", "k");
    EXPECT_EQ(VEMOShareSetDestFolder("/volume1", 0, 0777), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_MKDIR);
    EXPECT_TRUE(Exists("/volume1/keep"));
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VEMOShareSetDestFolder("", 0, 0777), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
}

TEST(CopyDirToExternal, StagesBesideTheDestination)
{
    MountTmpfs("/volume1", 2 << 20);
    MountTmpfs(kUsb1, 2 << 20, "/dev/sdq1");
    WriteTree("/volume1/svc", {{"conf", "c"}, {"data/d", "d"}});
    // One leftover in the staging place and one at the destination: neither may show up in the
    // result.
    WriteTree(kUsb1 + "/@tmp/svc", {{"stale", "s"}});
    WriteTree(kUsb1 + "/svc", {{"previous", "p"}});
    // The third argument decides about the source: 1 keeps it, as checked below, and 0 removes it
    // once the copy is complete.
    ASSERT_EQ(VEMOCopyDirToExternal("/volume1/svc", (kUsb1 + "/svc").c_str(), 1, nullptr), 0);
    EXPECT_EQ(ListDir(kUsb1 + "/svc"), (std::vector<std::string>{"conf", "data"}));
    EXPECT_EQ(ModeOf(kUsb1 + "/svc"), 0777u);
    EXPECT_EQ(ListDir(kUsb1 + "/@tmp"), std::vector<std::string>{});
    EXPECT_TRUE(Exists("/volume1/svc/conf"));

    // A copy that does not complete leaves the source and no staged copy.
    g_entries = 0;
    VEMO_COPY_OPTION opt{};
    opt.pfnCancel = CancelAtSecondEntry;
    // The earlier copy has to go first, or the check for a partial destination would find that
    // one.
    RemoveTree(kUsb1 + "/svc");
    EXPECT_EQ(VEMOCopyDirToExternal("/volume1/svc", (kUsb1 + "/svc").c_str(), 0, &opt), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_COPY);
    EXPECT_EQ(ReadFile("/volume1/svc/data/d"), "d");
    EXPECT_FALSE(Exists(kUsb1 + "/svc"));
    EXPECT_EQ(ListDir(kUsb1 + "/@tmp"), std::vector<std::string>{});

    // A folder that is its own destination stays; one inside the other is
    // refused.
    EXPECT_EQ(VEMOCopyDirToExternal("/volume1/svc", "/volume1/svc/", 0, nullptr), 0);
    EXPECT_EQ(ReadFile("/volume1/svc/data/d"), "d");
    // The first target lies inside the source and the second contains it; both directions are
    // refused and the source keeps its file.
    for (const char *target : {"/volume1/svc/data/inner", "/volume1"}) {
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(VEMOCopyDirToExternal("/volume1/svc/data", target, 0, nullptr), -1) << target;
        EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
        EXPECT_EQ(ReadFile("/volume1/svc/data/d"), "d");
    }

    ASSERT_EQ(VEMOCopyDirToExternal("/volume1/svc", (kUsb1 + "/svc").c_str(), 0, nullptr), 0);
    EXPECT_EQ(ReadFile(kUsb1 + "/svc/data/d"), "d");
    // With 0 as the third argument the finished copy turns into a move, so the source is gone.
    EXPECT_FALSE(Exists("/volume1/svc"));
    EXPECT_EQ(VEMOCopyDirToExternal("", "/x", 0, nullptr), -1);
}

}  // namespace
