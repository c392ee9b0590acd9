// The copy engine on tmpfs volumes: moves by rename and by copy, overwrite
// rules, cancels, errors, space checks, FAT destinations, owners, times,
// SMB bits and ACL tool calls.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "testkit.h"
#include "vemo_copy.h"
#include "vlibc_error.h"
#include "vlibc_stat.h"
#include "platform/vemo_xstat.h"
#include "private/vemo_run.h"

using namespace vemo::test;

namespace {

// SetUp mounts these two paths as separate tmpfs file systems, so a move from one to the other
// cannot be done by a rename and has to copy the bytes.
const std::string kVol1 = "/volume1";
const std::string kVol2 = "/volume2";

// What the callbacks saw.
struct Seen {
    // Pairs of the bytes in one report and the running total. A chunked copy gives {8 MiB, 8 MiB}
    // and then {10, 8 MiB + 10}; a move done by rename reports its whole size with a total of 0.
    std::vector<std::pair<uint64_t, uint64_t>> progress;
    // The path handed to the error callback, which the tests expect to be the source path, with
    // its error code.
    std::vector<std::pair<std::string, int>> errors;
    int cancelAfterChunks = -1;  // -1: never cancel
};
// The callbacks are plain function pointers without a context argument, so what they record has to
// be global. It outlives a single copy: reset it before a copy whose reports are counted.
Seen g_seen;

void OnProgress(uint64_t bytes, uint64_t done) { g_seen.progress.emplace_back(bytes, done); }
void OnError(const char *path, int code) { g_seen.errors.emplace_back(path, code); }
int OnCancel()
{
    // Progress reports stand in for chunks. With a limit of 1 the answer turns true once the first
    // report has been recorded, and a limit of 0 would cancel at the first question. The cast
    // keeps the comparison signed, as the limit can be -1.
    return g_seen.cancelAfterChunks >= 0 && static_cast<int>(g_seen.progress.size()) >= g_seen.cancelAfterChunks;
}

// The `{}` initialisation leaves the remaining fields at zero, so a test sets just what it is
// about. A zero uid and gid do not mean root: OwnerModeAndUmask shows them giving 1024:100.
VEMO_COPY_OPTION Options(int overwrite = 0, int move = 0)
{
    VEMO_COPY_OPTION opt{};
    opt.overwrite = overwrite;
    opt.move = move;
    opt.pfnProgress = OnProgress;
    opt.pfnError = OnError;
    opt.pfnCancel = OnCancel;
    return opt;
}

// A sparse file of `size` bytes.
void Sparse(const std::string &path, off_t size)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    // Extending by ftruncate sets the length without writing data, which lets a 64 MiB tmpfs hold
    // a file that claims 4 GiB. Tests about size limits and chunk counts depend on this.
    ASSERT_EQ(ftruncate(fd, size), 0);
    close(fd);
}

// The mask keeps the permission, setuid, setgid and sticky bits and drops the file type. lstat
// reports on a symbolic link itself instead of its target. The check is an EXPECT because ASSERT
// macros cannot be used in a function that returns a value.
mode_t ModeOf(const std::string &path)
{
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Gives each test empty volumes, a cleared record of callbacks and a fake ACL tool whose command
// lines can be read back through acl_.
class CopyEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_seen = Seen{};
        acl_ = InstallFakeTool(VEMO_COPY_ACL_TOOL);
        MountTmpfs(kVol1, 64 << 20);
        MountTmpfs(kVol2, 64 << 20);
    }
    FakeTool acl_;
};

// Uses inode numbers as the proof: a rename keeps the inode, while a copy followed by a delete
// would give the file a new one.
TEST_F(CopyEngine, MoveWithinOneVolumeIsOneRename)
{
    WriteTree(kVol1 + "/a", {{"x", "abc"}, {"sub/y", "hello"}, {".hidden", "zz"}});
    // The inode has to be read before the move, as the path is gone afterwards.
    ino_t inode = Inode(kVol1 + "/a/sub/y");
    VEMO_COPY_OPTION opt = Options(0, 1);
    ASSERT_EQ(VEMOCopyDirectory((kVol1 + "/a").c_str(), (kVol1 + "/b").c_str(), &opt), 0);
    EXPECT_FALSE(Exists(kVol1 + "/a"));
    EXPECT_EQ(Inode(kVol1 + "/b/sub/y"), inode);
    // One report of the regular files' total size (names beginning '.' not counted).
    ASSERT_EQ(g_seen.progress.size(), 1u);
    // "abc" and "hello" make 3 + 5 = 8; the two bytes of .hidden are left out. The running total
    // stays 0 because no bytes were copied.
    EXPECT_EQ(g_seen.progress[0], std::make_pair(uint64_t{8}, uint64_t{0}));

    WriteFile(kVol1 + "/f", "12345");
    ino_t fileInode = Inode(kVol1 + "/f");
    // Drops the directory's report, so that the count of one below belongs to the file move alone.
    g_seen.progress.clear();
    ASSERT_EQ(VEMOCopyFile((kVol1 + "/f").c_str(), (kVol1 + "/g").c_str(), &opt), 0);
    EXPECT_EQ(Inode(kVol1 + "/g"), fileInode);
    EXPECT_FALSE(Exists(kVol1 + "/f"));
    ASSERT_EQ(g_seen.progress.size(), 1u);
    EXPECT_EQ(g_seen.progress[0].first, 5u);
}

// Runs the same tree through a copy and then a move to the other volume. What is skipped has to be
// absent from the destination without being reported as an error.
TEST_F(CopyEngine, AcrossVolumesOnlyFilesAndFoldersGo)
{
    const std::string src = kVol1 + "/src";
    // The folder "clean" holds one ordinary file and an @eaDir store and nothing else, which makes
    // it the folder that a move can empty completely. The source root and "sub" keep skipped
    // entries and so must survive.
    WriteTree(src, {{"f", "file"},
                    {"sub/g", "deep"},
                    {"clean/h", "h"},
                    {"._f", "ad"},
                    {"@tmp/t", "t"},
                    {"@eaDir/f@VemoEAStream", "ea"},
                    {"clean/@eaDir/h@x", "s"}});
    ASSERT_EQ(symlink("f", (src + "/link").c_str()), 0);
    // The pipe has no writer, so a copy that opened it for reading in blocking mode would hang the
    // test.
    ASSERT_EQ(mkfifo((src + "/sub/pipe").c_str(), 0644), 0);
    struct Case {
        int move;
    };
    // The copy must run first, since the move takes files out of the source tree. The separate
    // names dst0 and dst1 keep the second run from merging into the result of the first.
    for (Case c : {Case{0}, Case{1}}) {
        SCOPED_TRACE(c.move);
        const std::string dst = kVol2 + "/dst" + std::to_string(c.move);
        VEMO_COPY_OPTION opt = Options(0, c.move);
        ASSERT_EQ(VEMOCopyDirectory(src.c_str(), dst.c_str(), &opt), 0);
        EXPECT_EQ(ReadFile(dst + "/f"), "file");
        EXPECT_EQ(ReadFile(dst + "/sub/g"), "deep");
        EXPECT_EQ(ReadFile(dst + "/clean/h"), "h");
        for (const char *skipped : {"/link", "/sub/pipe", "/._f", "/@tmp"}) EXPECT_FALSE(Exists(dst + skipped));
        // Nothing between the two rounds clears g_seen, so this check covers the reports of both.
        EXPECT_TRUE(g_seen.errors.empty());
    }
    // The move left what it skips, and removed the folder that held nothing
    // else but its store.
    EXPECT_FALSE(Exists(src + "/f"));
    EXPECT_FALSE(Exists(src + "/sub/g"));
    EXPECT_FALSE(Exists(src + "/clean"));
    EXPECT_TRUE(Exists(src + "/link"));
    EXPECT_TRUE(Exists(src + "/sub/pipe"));
    EXPECT_TRUE(Exists(src + "/._f"));
    EXPECT_TRUE(Exists(src + "/@tmp/t"));
}

// Pins the three overwrite values: 1 replaces, 0 keeps the existing file and still returns
// success, and -1 fails with VLIBERR_NO_OVERWRITE. A move removes its source only where the bytes
// really went over, so the row with overwrite 0 and move 1 returns 0 and yet keeps the source.
TEST_F(CopyEngine, ExistingDestinationFollowsTheOverwriteRule)
{
    struct Case {
        int overwrite;
        int move;
        int rc;
        int code;
        const char *dst;  // what the destination holds afterwards
        bool sourceKept;
    };
    // clang-format off
    const Case cases[] = {
        { 1, 0,  0, 0,                     "new", true  },
        { 0, 0,  0, 0,                     "old", true  },
        {-1, 0, -1, VLIBERR_NO_OVERWRITE,  "old", true  },
        { 1, 1,  0, 0,                     "new", false },
        { 0, 1,  0, 0,                     "old", true  },
        {-1, 1, -1, VLIBERR_NO_OVERWRITE,  "old", true  },
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.overwrite) + " move " + std::to_string(c.move));
        // Both files are written anew for each row, because an earlier row may have replaced the
        // destination or moved the source away.
        WriteFile(kVol1 + "/n.txt", "new");
        WriteFile(kVol2 + "/n.txt", "old");
        VEMO_COPY_OPTION opt = Options(c.overwrite, c.move);
        // The error state outlives a call. Clearing it first lets the rows with code 0 show that a
        // successful copy, or a silent skip, sets no error.
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(VEMOCopyFile((kVol1 + "/n.txt").c_str(), (kVol2 + "/n.txt").c_str(), &opt), c.rc);
        EXPECT_EQ(VLIBCErrorStateCode(), c.code);
        EXPECT_EQ(ReadFile(kVol2 + "/n.txt"), c.dst);
        EXPECT_EQ(Exists(kVol1 + "/n.txt"), c.sourceKept);
    }

    // A name-conflict callback puts the copy beside the existing file.
    WriteFile(kVol1 + "/n.txt", "new");
    // The last row left "old" in n.txt, so that name is in conflict. With "n (1).txt" taken as
    // well, the callback has to go on to "n (2).txt".
    WriteFile(kVol2 + "/n (1).txt", "taken");
    VEMO_COPY_OPTION opt = Options(0, 0);
    // With overwrite 0 the conflict would otherwise end in a silent skip; with the callback set,
    // the copy goes to the name it supplies.
    opt.pfnRename = VEMOCopyUniqueNameGet;
    ASSERT_EQ(VEMOCopyFile((kVol1 + "/n.txt").c_str(), (kVol2 + "/n.txt").c_str(), &opt), 0);
    EXPECT_EQ(ReadFile(kVol2 + "/n.txt"), "old");
    EXPECT_EQ(ReadFile(kVol2 + "/n (2).txt"), "new");

    // A symbolic link at the destination is never written through.
    WriteFile(kVol2 + "/target", "kept");
    ASSERT_EQ(symlink("target", (kVol2 + "/l.txt").c_str()), 0);
    // Overwriting is allowed here, so the refusal must come from the destination being a link and
    // not from the overwrite rule. The same options serve the directory case below.
    opt = Options(1, 0);
    EXPECT_EQ(VEMOCopyFile((kVol1 + "/n.txt").c_str(), (kVol2 + "/l.txt").c_str(), &opt), -1);
    EXPECT_EQ(ReadFile(kVol2 + "/target"), "kept");
    // Nor is a directory merged into through one.
    MakeDirs(kVol1 + "/d");
    WriteFile(kVol1 + "/d/x", "x");
    MakeDirs(kVol2 + "/real");
    ASSERT_EQ(symlink("real", (kVol2 + "/dl").c_str()), 0);
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VEMOCopyDirectory((kVol1 + "/d").c_str(), (kVol2 + "/dl").c_str(), &opt), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_WRONG_TYPE);
    // The error code alone would not show that the link was left unfollowed, so the link's target
    // is checked for the file too.
    EXPECT_FALSE(Exists(kVol2 + "/real/x"));
}

// Covers the same path and a second hard link to the same inode. Overwriting is on, the dangerous
// setting: opening the destination with truncation would empty the source before it was read.
TEST_F(CopyEngine, TheSameFileIsLeftAlone)
{
    WriteFile(kVol1 + "/a", "data");
    ASSERT_EQ(link((kVol1 + "/a").c_str(), (kVol1 + "/b").c_str()), 0);
    VEMO_COPY_OPTION opt = Options(1, 0);
    for (const char *dst : {"/a", "/b"}) {
        EXPECT_EQ(VEMOCopyFile((kVol1 + "/a").c_str(), (kVol1 + dst).c_str(), &opt), 0);
        EXPECT_EQ(ReadFile(kVol1 + "/a"), "data");
    }
}

TEST_F(CopyEngine, ACancelLeavesNoPartialFileAndKeepsTheSource)
{
    // At 9 MiB the file needs an 8 MiB chunk and a 1 MiB chunk, so a cancel after the first report
    // falls in the middle of the file.
    Sparse(kVol1 + "/big", 9 << 20);  // two chunks
    WriteFile(kVol1 + "/dir/a", "a");
    Sparse(kVol1 + "/dir/big", 9 << 20);
    for (int move : {0, 1}) {
        SCOPED_TRACE(move);
        g_seen = Seen{};
        g_seen.cancelAfterChunks = 1;
        VEMO_COPY_OPTION opt = Options(0, move);
        VLIBCErrorStateSetCode(0);
        // A cancel returns 0, as a finished copy does. The error code VLIBERR_CANCELLED is what
        // tells the two apart, which is why it is cleared before the call.
        EXPECT_EQ(VEMOCopyFile((kVol1 + "/big").c_str(), (kVol2 + "/big").c_str(), &opt), 0);
        EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_CANCELLED);
        EXPECT_FALSE(Exists(kVol2 + "/big"));
        EXPECT_TRUE(Exists(kVol1 + "/big"));
        // A second report would mean that the copy went on after the cancel was answered.
        EXPECT_EQ(g_seen.progress.size(), 1u);
    }
    // In a tree the walk stops too and a move removes nothing it did not finish.
    g_seen = Seen{};
    // The checks below do not depend on the order of the walk. Whether the first report comes from
    // "a" or from the first chunk of "big", the cancel comes before "big" is complete.
    g_seen.cancelAfterChunks = 1;
    VEMO_COPY_OPTION opt = Options(0, 1);
    EXPECT_EQ(VEMOCopyDirectory((kVol1 + "/dir").c_str(), (kVol2 + "/dir").c_str(), &opt), 0);
    EXPECT_FALSE(Exists(kVol2 + "/dir/big"));
    // ReadFile gives an optional, so this asks that the source file can still be read, without
    // comparing its 9 MiB.
    EXPECT_EQ(ReadFile(kVol1 + "/dir/big").has_value(), true);
    EXPECT_TRUE(Exists(kVol1 + "/dir"));
}

// Root is not held back by mode bits, so the copy runs in a child process under an ordinary
// effective user. The callbacks fill the child's own g_seen, so the child inspects it and hands
// back a distinct exit code for each failed step.
TEST_F(CopyEngine, AnUnreadableFileStaysInAMovedTree)
{
    const std::string src = kVol1 + "/pub";
    WriteTree(src, {{"ok1", "1"}, {"secret", "s"}, {"sub/ok2", "2"}});
    ASSERT_EQ(chmod((src + "/secret").c_str(), 0000), 0);
    // The unprivileged user needs write permission on the source folders to remove what was moved,
    // and on the destination volume to create the new tree.
    for (const std::string &d : {src, src + "/sub", kVol2}) ASSERT_EQ(chmod(d.c_str(), 0777), 0);
    int status = RunInChild([&] {
        // The group goes first: once the effective user is no longer root, the process may not
        // change to another group.
        if (setegid(100) != 0 || seteuid(1024) != 0) return 10;
        VEMO_COPY_OPTION opt = Options(0, 1);
        // The failed file is reported through the callback, while the directory call as a whole
        // still returns 0 because stopOnError is not set.
        if (VEMOCopyDirectory(src.c_str(), (kVol2 + "/pub").c_str(), &opt) != 0) return 11;
        if (g_seen.errors.size() != 1 || g_seen.errors[0].first != src + "/secret") return 12;
        if (g_seen.errors[0].second != VLIBERR_PERMISSION) return 13;
        // Also checks that the engine did not leave the process under another effective user.
        return geteuid() == 1024 ? 0 : 14;
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFile(kVol2 + "/pub/ok1"), "1");
    EXPECT_EQ(ReadFile(kVol2 + "/pub/sub/ok2"), "2");
    EXPECT_FALSE(Exists(kVol2 + "/pub/secret"));
    // The files that were copied are gone, and so is the emptied "sub"; the unreadable file alone
    // keeps the source folder in place.
    EXPECT_EQ(ListDir(src), std::vector<std::string>{"secret"});

    // With stopOnError the walk ends at that file.
    WriteFile(src + "/zz", "z");
    status = RunInChild([&] {
        if (setegid(100) != 0 || seteuid(1024) != 0) return 10;
        // This time it is a copy into a fresh destination, so the source stays as it is and the
        // unreadable file alone accounts for the -1.
        VEMO_COPY_OPTION opt = Options(0, 0);
        opt.stopOnError = 1;
        return VEMOCopyDirectory(src.c_str(), (kVol2 + "/pub2").c_str(), &opt) == -1 ? 0 : 11;
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(CopyEngine, SpaceReadOnlyAndFatLimits)
{
    const std::string small = "/volume3";
    const std::string fat = "/volume4";
    const std::string ro = "/volume5";
    MountTmpfs(small, 4 << 20);
    MountTmpfs(fat, 4 << 20);
    MountTmpfs(ro, 4 << 20);
    // Makes the platform layer treat this tmpfs as FAT, so the size limit can be tested without a
    // real FAT file system.
    WriteFile("/run/vemo_platform/fs_types", fat + " vfat\n");
    ASSERT_EQ(mount(nullptr, ro.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    // The source files larger than the 64 MiB volume are sparse: their length matters to the
    // checks, and they take up almost no memory.
    Sparse(kVol1 + "/s200", 200LL << 20);
    // 4294967296 is 2^32, one byte more than a FAT file can hold. The file s4g1 below has 2^32 - 1
    // bytes, the largest size FAT allows, so it passes the limit and fails for lack of space
    // instead.
    Sparse(kVol1 + "/s4g", 4294967296LL);
    Sparse(kVol1 + "/s4g1", 4294967295LL);
    // Real bytes, not a hole: 6 MiB fits the source volume but cannot be stored on the 4 MiB one.
    WriteFile(kVol1 + "/m6", std::string(6 << 20, 'x'));
    WriteFile(kVol1 + "/one", "1");
    struct Case {
        const char *src;
        std::string dst;
        int code;
    };
    const Case cases[] = {
        {"/s200", small + "/s200", VLIBERR_NO_SPACE},    // refused by the check ahead
        {"/m6", small + "/m6", VLIBERR_NO_SPACE},        // runs out while writing
        {"/s4g", fat + "/s4g", VLIBERR_FILE_TOO_LARGE},  // above the FAT limit
        {"/s4g1", fat + "/s4g1", VLIBERR_NO_SPACE},      // at the limit: the space check
        {"/one", ro + "/one", VLIBERR_READ_ONLY_FS},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.src);
        g_seen = Seen{};
        VEMO_COPY_OPTION opt = Options();
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(VEMOCopyFile((kVol1 + c.src).c_str(), c.dst.c_str(), &opt), -1);
        EXPECT_EQ(VLIBCErrorStateCode(), c.code);
        // A failed copy leaves nothing at the destination, even where it ran out of space after it
        // had started to write.
        EXPECT_FALSE(Exists(c.dst));
        ASSERT_EQ(g_seen.errors.size(), 1u);
        // The callback names the source file, although the cause lies with the destination.
        EXPECT_EQ(g_seen.errors[0].first, kVol1 + c.src);
    }
    MakeDirs(kVol1 + "/d");
    VLIBCErrorStateSetCode(0);
    // The source folder is empty, so the failure comes from creating the destination folder
    // itself. Null options must be accepted here.
    EXPECT_EQ(VEMOCopyDirectory((kVol1 + "/d").c_str(), (ro + "/d").c_str(), nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_READ_ONLY_FS);
}

// Reserved characters become '-' in the names found in the tree and also in the destination name
// the caller passes: "t*" turns into "t-", and "a:b?.txt" into "a-b-.txt". A caller therefore
// cannot expect the file under the exact name it asked for.
TEST_F(CopyEngine, FatDestinationsGetMappedNames)
{
    MountTmpfs("/volumeUSB1", 4 << 20);
    WriteFile("/run/vemo_platform/fs_types", "/volumeUSB1 vfat\n");
    WriteTree(kVol1 + "/t", {{"x|y/a:b?.txt", "1"}, {"plain", "2"}});
    ASSERT_EQ(VEMOCopyDirectory((kVol1 + "/t").c_str(), "/volumeUSB1/t*", nullptr), 0);
    EXPECT_EQ(ReadFile("/volumeUSB1/t-/x-y/a-b-.txt"), "1");
    EXPECT_EQ(ReadFile("/volumeUSB1/t-/plain"), "2");
    ASSERT_EQ(VEMOCopyFile((kVol1 + "/t/plain").c_str(), "/volumeUSB1/q<\">", nullptr), 0);
    EXPECT_EQ(ReadFile("/volumeUSB1/q---"), "2");
}

TEST_F(CopyEngine, OwnerModeAndUmask)
{
    WriteFile(kVol1 + "/f", "f", 0750);
    ASSERT_EQ(chown((kVol1 + "/f").c_str(), 1500, 1600), 0);
    MakeDirs(kVol1 + "/d");
    ASSERT_EQ(chmod((kVol1 + "/d").c_str(), 0775), 0);
    ASSERT_EQ(chown((kVol1 + "/d").c_str(), 1500, 1600), 0);
    // With keepOwner 0, a zero uid and gid select the default owner 1024:100, just as null options
    // do, and other values are used as given. With keepOwner 1 the source's owner wins, even over
    // the ids in the options.
    struct Case {
        int keepOwner;
        uid_t uid;
        gid_t gid;
        bool nullOptions;
        uid_t wantUid;
        gid_t wantGid;
    };
    // clang-format off
    const Case cases[] = {
        {0, 0,    0,    true,  1024, 100 },
        {0, 0,    0,    false, 1024, 100 },
        {0, 2000, 2001, false, 2000, 2001},
        {1, 2000, 2001, false, 1500, 1600},
    };
    // clang-format on
    mode_t old = umask(077);
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(n);
        VEMO_COPY_OPTION opt{};
        opt.keepOwner = c.keepOwner;
        opt.uid = c.uid;
        opt.gid = c.gid;
        const std::string f = kVol2 + "/f" + std::to_string(n), d = kVol2 + "/d" + std::to_string(n);
        ASSERT_EQ(VEMOCopyFile((kVol1 + "/f").c_str(), f.c_str(), c.nullOptions ? nullptr : &opt), 0);
        ASSERT_EQ(VEMOCopyDirectory((kVol1 + "/d").c_str(), d.c_str(), c.nullOptions ? nullptr : &opt), 0);
        for (const std::string &p : {f, d}) {
            struct stat st {};
            ASSERT_EQ(stat(p.c_str(), &st), 0);
            EXPECT_EQ(st.st_uid, c.wantUid) << p;
            EXPECT_EQ(st.st_gid, c.wantGid) << p;
        }
        EXPECT_EQ(ModeOf(f), 0750u);
        EXPECT_EQ(ModeOf(d), 0775u);
        ++n;
    }
    // umask returns the mask it replaces, so this one call restores the old mask and also checks
    // that the engine left 077 in force.
    EXPECT_EQ(umask(old), 077u);
}

TEST_F(CopyEngine, TimesCreationTimeAndSmbBitsFollow)
{
    WriteFile(kVol1 + "/d/f", "f");
    for (const std::string &p : {kVol1 + "/d/f", kVol1 + "/d"}) {
        // The three entries are access, modification and creation time, in that order. Their
        // distinct values would show a swap.
        VEMOTimeSpec t[3] = {{1000000000, 0}, {1100000000, 0}, {900000000, 0}};
        ASSERT_EQ(VLIBCFileUTime(p.c_str(), VEMO_UTIME_ATIME_MTIME | VEMO_UTIME_CRTIME, t), 0);
    }
    ASSERT_EQ(VEMOSmbAttrUpdatePath((kVol1 + "/d/f").c_str(), VEMO_SMB_HIDDEN | VEMO_SMB_SYSTEM, 0), 0);
    ASSERT_EQ(VEMOSmbAttrUpdatePath((kVol1 + "/d").c_str(), VEMO_SMB_ARCHIVE, 0), 0);
    // The times of the folder were set last, after its files were written.
    VEMOTimeSpec t[3] = {{1000000000, 0}, {1100000000, 0}, {900000000, 0}};
    // The creation time is not selected by the flags this time, so the third entry is not applied
    // and the value stored in the loop above remains.
    ASSERT_EQ(VLIBCFileUTime((kVol1 + "/d").c_str(), VEMO_UTIME_ATIME_MTIME, t), 0);
    ASSERT_EQ(VEMOCopyDirectory((kVol1 + "/d").c_str(), (kVol2 + "/d").c_str(), nullptr), 0);
    struct Case {
        std::string path;
        uint32_t smb;
    };
    for (const Case &c :
         // The attribute copy that closes every copy marks the file for
         // backup: archive joins the bits it carried.
         {Case{kVol2 + "/d/f", VEMO_SMB_HIDDEN | VEMO_SMB_SYSTEM | VEMO_SMB_ARCHIVE},
          Case{kVol2 + "/d", VEMO_SMB_ARCHIVE}}) {
        SCOPED_TRACE(c.path);
        VEMOStat st{};
        ASSERT_EQ(VLIBCFileStat(c.path.c_str(), VEMOST_STAT | VEMOST_EXTRA | VEMOST_CRTIME, &st), 0);
        EXPECT_EQ(st.st_atim.tv_sec, 1000000000);
        EXPECT_EQ(st.st_mtim.tv_sec, 1100000000);
        EXPECT_EQ(st.st_crtim.tv_sec, 900000000);
        // The mask limits the comparison to the three bits this test sets or expects, so other
        // attribute bits do not matter here.
        EXPECT_EQ(st.st_smbattr & (VEMO_SMB_ARCHIVE | VEMO_SMB_HIDDEN | VEMO_SMB_SYSTEM), c.smb);
    }
}

// Clearing the archive bit applies to the source, while the copy ends up with the bit set. The
// recorded command lines then show which tool command each ACL option leads to.
TEST_F(CopyEngine, ArchiveClearingAndAclToolCalls)
{
    WriteFile(kVol1 + "/d/f", "f");
    ASSERT_EQ(VEMOSmbAttrUpdatePath((kVol1 + "/d/f").c_str(), VEMO_SMB_ARCHIVE, 0), 0);
    ASSERT_EQ(VEMOSmbAttrUpdatePath((kVol1 + "/d").c_str(), VEMO_SMB_ARCHIVE, 0), 0);
    VEMO_COPY_OPTION opt{};
    opt.copyAcl = 1;
    opt.clearArchive = 1;
    ASSERT_EQ(VEMOCopyDirectory((kVol1 + "/d").c_str(), (kVol2 + "/d").c_str(), &opt), 0);
    for (const std::string &p : {kVol1 + "/d", kVol2 + "/d/f"}) {
        VEMOStat st{};
        ASSERT_EQ(VLIBCFileStat(p.c_str(), VEMOST_EXTRA, &st), 0);
        // The source folder must have lost the bit and the copied file must carry it.
        EXPECT_EQ(st.st_smbattr & VEMO_SMB_ARCHIVE, p == kVol1 + "/d" ? 0u : VEMO_SMB_ARCHIVE) << p;
    }
    opt.copyAcl = 0;
    opt.inheritAcl = 1;
    ASSERT_EQ(VEMOCopyFile((kVol1 + "/d/f").c_str(), (kVol2 + "/g").c_str(), &opt), 0);
    VEMOStat st{};
    ASSERT_EQ(VLIBCFileStat((kVol1 + "/d/f").c_str(), VEMOST_EXTRA, &st), 0);
    EXPECT_EQ(st.st_smbattr & VEMO_SMB_ARCHIVE, 0u);
    // The tool is given every file and folder by this process's descriptor
    // of it, never by a name someone could swap.
    std::vector<std::string> calls = acl_.CommandLines();
    // Two -copy calls come from the directory copy, one for the folder and one for its file, and
    // one -enforce-inherit call from the single file copied after it.
    ASSERT_EQ(calls.size(), 3u);
    const std::string byFd = "/proc/" + std::to_string(getpid()) + "/fd/";
    for (size_t i : {0, 1}) {
        EXPECT_EQ(calls[i].rfind("-copy " + byFd, 0), 0u) << calls[i];
        // "-copy " is six characters long, so a search from index 6 starts past the blank in front
        // of the first operand. A match is therefore the second operand, which must be a
        // descriptor path too.
        EXPECT_NE(calls[i].find(" " + byFd, 6), std::string::npos) << calls[i];
    }
    EXPECT_EQ(calls[2].rfind("-enforce-inherit " + byFd, 0), 0u) << calls[2];
}

// The bytes go in the kernel where it can copy them, and through the
// buffer where it refuses (another file system, another kind of it): every
// kind of content arrives the same either way, with its progress.
TEST_F(CopyEngine, ContentArrivesWholeOnEveryFileSystem)
{
    AddLoopDevices();
    const char *image = "/var/tmp/copy-ext.img";
    int img = open(image, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(img, 0);
    ASSERT_EQ(ftruncate(img, 48 << 20), 0);
    close(img);
    ASSERT_EQ(vemo::RunCommand({"/usr/sbin/mkfs.ext2", "-q", "-F", image}), 0);
    // Declared before the mount that uses it; the unmount at the end of the test runs while this
    // object is still in scope.
    LoopDevice loop(image);
    ASSERT_TRUE(loop.Ok());
    const std::string kExt = "/volume3";
    MakeDirs(kExt);
    ASSERT_EQ(mount(loop.Path().c_str(), kExt.c_str(), "ext2", 0, nullptr), 0);

    // Content past one 8 MiB chunk, with a hole before its last bytes.
    std::string big(9 << 20, '\0');
    // Puts a letter at the start of each 4096-byte block, so misplaced blocks show up. The second
    // chunk starts at block 2048, and 2048 % 26 = 20 gives 'u', where the file itself starts with
    // 'a'; a chunk written at the wrong offset would not match.
    for (size_t i = 0; i < big.size(); i += 4096) big[i] = static_cast<char>('a' + i / 4096 % 26);
    struct File {
        const char *name;
        std::string content;
        bool sparse;
    } files[] = {{"empty", "", false}, {"small", "small file", false}, {"big", big, false}, {"holes", "", true}};
    const off_t kHoles = (8 << 20) + 3;
    for (const File &f : files) {
        if (!f.sparse) WriteFile(kVol1 + "/src/" + f.name, f.content, 0640);
    }
    // The hole is exactly 8 MiB long, so the three real bytes appended below start right at the
    // chunk boundary and make up the whole second chunk.
    Sparse(kVol1 + "/src/holes", kHoles - 3);
    {
        // O_APPEND puts the bytes behind the hole; without it they would overwrite the start of
        // the file.
        int fd = open((kVol1 + "/src/holes").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, "end", 3), 3);
        close(fd);
    }
    // A hole reads back as zero bytes, so the expected content is the same whether or not the copy
    // keeps the file sparse.
    std::string holes(kHoles - 3, '\0');
    holes += "end";

    struct Place {
        const char *label;
        std::string dir;
    } places[] = {{"same volume", kVol1 + "/dst"}, {"other tmpfs", kVol2 + "/dst"}, {"ext2", kExt + "/dst"}};
    for (const Place &p : places) {
        SCOPED_TRACE(p.label);
        // The reports are summed for each place, so those of the place before must be gone.
        g_seen = Seen{};
        VEMO_COPY_OPTION opt = Options();
        ASSERT_EQ(VEMOCopyDirectory((kVol1 + "/src").c_str(), p.dir.c_str(), &opt), 0);
        EXPECT_TRUE(g_seen.errors.empty());
        uint64_t reported = 0;
        for (const auto &[bytes, done] : g_seen.progress) {
            EXPECT_LE(bytes, uint64_t{VEMO_COPY_BUFFER_SIZE});
            reported += bytes;
        }
        // The 10 is the length of "small file"; the empty file adds nothing. Holes count in full,
        // so the sum is 10 + 9437184 + 8388611 = 17825805 bytes wherever the tree goes.
        EXPECT_EQ(reported, 10u + big.size() + holes.size());
        for (const File &f : files) {
            SCOPED_TRACE(f.name);
            // The strings are compared inside EXPECT_TRUE so that a mismatch does not print
            // megabytes of content.
            EXPECT_TRUE(ReadFile(p.dir + "/" + f.name) == (f.sparse ? holes : f.content));
            EXPECT_EQ(ModeOf(p.dir + "/" + f.name), f.sparse ? 0644u : 0640u);
        }
        // A single file goes the same way.
        ASSERT_EQ(VEMOCopyFile((kVol1 + "/src/big").c_str(), (p.dir + "/big.one").c_str(), &opt), 0);
        EXPECT_TRUE(ReadFile(p.dir + "/big.one") == big);
    }
    umount2(kExt.c_str(), MNT_DETACH);
}

TEST(CopyNames, UniqueNames)
{
    MountTmpfs(kVol1);
    WriteFile(kVol1 + "/a/report.txt", "");
    WriteFile(kVol1 + "/a/.profile", "");
    WriteFile(kVol1 + "/a.b/noext", "");
    WriteFile(kVol1 + "/a/x.tar.gz", "");
    WriteFile(kVol1 + "/a/x.tar (1).gz", "");
    struct Case {
        const char *path;
        const char *want;
    };
    // The number goes before the last dot of the file name. A leading dot starts no extension, and
    // a dot in a folder name does not count. For x.tar.gz the first candidate is already taken, so
    // the result is (2).
    const Case cases[] = {
        {"/volume1/a/report.txt", "/volume1/a/report (1).txt"},
        {"/volume1/a/.profile", "/volume1/a/.profile (1)"},
        {"/volume1/a.b/noext", "/volume1/a.b/noext (1)"},
        {"/volume1/a/x.tar.gz", "/volume1/a/x.tar (2).gz"},
    };
    for (const Case &c : cases) {
        char out[4096];
        ASSERT_EQ(VEMOCopyUniqueNameGet(c.path, out, sizeof out), 0) << c.path;
        EXPECT_STREQ(out, c.want);
    }
    // With 1 to 98 taken the call fails although "report (99).txt" is free, so 98 is the last
    // number it will give.
    for (int n = 1; n <= 98; ++n) WriteFile(kVol1 + "/a/report (" + std::to_string(n) + ").txt", "");
    char out[4096];
    EXPECT_EQ(VEMOCopyUniqueNameGet("/volume1/a/report.txt", out, sizeof out), -1);
    // The path itself is 19 characters and just fits with its terminator, but " (1)" brings it to
    // 23 and needs 24 bytes. The call must fail instead of cutting the name.
    char tiny[20];
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VEMOCopyUniqueNameGet("/volume1/a/.profile", tiny, sizeof tiny), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
}

TEST(CopyNames, FatReservedCharacters)
{
    struct Case {
        const char *path;
        int size;
        int rc;
        const char *want;
    };
    // clang-format off
    const Case cases[] = {
        {"/v/a:b?.txt",             64, 0,  "/v/a-b-.txt"},
        {"/v/x|y",                  64, 0,  "/v/x-y"},
        {"/a:b/c\\d*e\"f<g>h\ri\nj", 64, 0,  "/a:b/c-d-e-f-g-h-i-j"},
        {"/top",                    64, 0,  "/top"},
        {"/v/\xc3\xa9:",            64, 0,  "/v/\xc3\xa9-"},
        {"/v/abcdef",                6, 0,  "/v/ab"},
        {"/",                       64, -1, nullptr},
        {"rel/a:b",                 64, -1, nullptr},
        {"/v/a",                     0, -1, nullptr},
    };
    // clang-format on
    for (const Case &c : cases) {
        char out[64] = "";
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(VEMOCopyReplaceFatReservedChar(c.path, out, c.size), c.rc) << c.path;
        // A null `want` marks a row that must fail; the error code is checked there instead of the
        // output.
        if (c.want) EXPECT_STREQ(out, c.want);
        else EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    }
}

TEST(CopyFd, ChunksProgressAndShortSource)
{
    MountTmpfs(kVol1);
    g_seen = Seen{};
    Sparse(kVol1 + "/in", (8 << 20) + 10);
    int in = open((kVol1 + "/in").c_str(), O_RDONLY | O_CLOEXEC);
    int out = open((kVol1 + "/out").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(in, 0);
    ASSERT_GE(out, 0);
    // A byte count beyond the end stops at the end with success.
    ASSERT_EQ(VEMOCopyFileCopyFd(in, out, (8 << 20) + 100, OnProgress, nullptr), 0);
    // The first report is a full 8 MiB chunk and the second the remaining 10 bytes, each with the
    // total so far. The 90 bytes asked for beyond the end produce no report.
    std::vector<std::pair<uint64_t, uint64_t>> want{{8 << 20, 8 << 20}, {10, (8 << 20) + 10}};
    EXPECT_EQ(g_seen.progress, want);
    struct stat st {};
    ASSERT_EQ(fstat(out, &st), 0);
    // The source is one single hole, so this also shows that the output gets its full length when
    // there is no data at its end.
    EXPECT_EQ(st.st_size, (8 << 20) + 10);
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VEMOCopyFileCopyFd(-1, out, 1, nullptr, nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    close(in);
    close(out);
}

}  // namespace

// A tree copied with its owners kept, into a destination that already has
// one of its files: every file arrives with its bytes, owner, mode, times,
// creation time and SMB bits (the archive bit joins them; the file that was
// there keeps the bits it had as well), whether it was made by the copy or
// written over.
TEST(CopyTree, FilesArriveWithBytesOwnersModesTimesAndBits)
{
    MountTmpfs(kVol1, 16 << 20);
    MountTmpfs(kVol2, 16 << 20);
    struct File {
        // Each row describes one source file and, through thereSmb, whether the destination
        // already holds a file of that name. The value 0 there means a file without bits, which is
        // why "none there" needs ~0u.
        std::string name;
        std::string bytes;
        mode_t mode;
        uid_t uid;
        gid_t gid;
        uint32_t smb;       // set on the source
        bool crtime;        // a creation time stored on the source
        uint32_t thereSmb;  // ~0u: none there; else a file there with these bits
    } files[] = {
        {"a.txt", "alpha\n", 0640, 1000, 100, 0, false, ~0u},
        {"b.bin", std::string(70000, '\x5a') + "end", 0600, 0, 0, VEMO_SMB_HIDDEN, true, ~0u},
        {"c", "", 0644, 1026, 101, VEMO_SMB_SYSTEM | VEMO_SMB_ARCHIVE, true, ~0u},
        {"sub/d.txt", "delta", 0755, 1027, 100, 0, true, ~0u},
        {"sub/e.txt", "echo, longer than what was there", 0604, 1000, 100, 0, false, VEMO_SMB_HIDDEN},
        {"sub/f.txt", "f", 0644, 0, 0, VEMO_SMB_SYSTEM, false, 0},
    };
    const std::string src = kVol1 + "/tree", dst = kVol2 + "/tree";
    for (const File &f : files) {
        const std::string p = src + "/" + f.name;
        WriteFile(p, f.bytes, f.mode);
        ASSERT_EQ(chown(p.c_str(), f.uid, f.gid), 0);
        // chmod is not subject to the umask, so the source has exactly the mode of the table.
        ASSERT_EQ(chmod(p.c_str(), f.mode), 0);
        if (f.smb) {
            ASSERT_EQ(VEMOSmbAttrUpdatePath(p.c_str(), f.smb, 0), 0);
        }
        // The seconds depend on the file's content and name lengths: b.bin has 70003 bytes and
        // gets the access time 1000070003. The nanoseconds 5, 7 and 9 differ, so mixing up two of
        // the times would show.
        VEMOTimeSpec t[3] = {{1000000000 + static_cast<int64_t>(f.bytes.size()), 5},
                             {1100000000 + static_cast<int64_t>(f.name.size()), 7},
                             {900000000, 9}};
        // Set after the bytes, owner and bits, since writing the content later would move the
        // modification time again.
        ASSERT_EQ(VLIBCFileUTime(p.c_str(), VEMO_UTIME_ATIME_MTIME | (f.crtime ? VEMO_UTIME_CRTIME : 0), t), 0);
        if (f.thereSmb != ~0u) {
            const std::string q = dst + "/" + f.name;
            // These 48 bytes are longer than either replacement (32 bytes for sub/e.txt, 1 for
            // sub/f.txt), so a copy that did not shorten the old file would leave a tail behind.
            WriteFile(q, "what was there before, longer than the new bytes");
            if (f.thereSmb) {
                ASSERT_EQ(VEMOSmbAttrUpdatePath(q.c_str(), f.thereSmb, 0), 0);
            }
        }
    }
    VEMO_COPY_OPTION opt{};
    opt.overwrite = 1;
    opt.keepOwner = 1;
    opt.noMediaIndex = 1;
    ASSERT_EQ(VEMOCopyDirectory(src.c_str(), dst.c_str(), &opt), 0);
    for (const File &f : files) {
        SCOPED_TRACE(f.name);
        const std::string p = src + "/" + f.name, q = dst + "/" + f.name;
        VEMOStat a{}, b{};
        ASSERT_EQ(VLIBCFileStat(p.c_str(), VEMOST_STAT | VEMOST_EXTRA | VEMOST_CRTIME, &a), 0);
        ASSERT_EQ(VLIBCFileStat(q.c_str(), VEMOST_STAT | VEMOST_EXTRA | VEMOST_CRTIME, &b), 0);
        // A file written over keeps its mode (the fixture's 0644).
        EXPECT_EQ(b.st_mode & 07777, f.thereSmb == ~0u ? f.mode : 0644u);
        EXPECT_TRUE(S_ISREG(b.st_mode));
        EXPECT_EQ(b.st_uid, f.uid);
        EXPECT_EQ(b.st_gid, f.gid);
        // One link means the finished file is not still reachable under a second name left over
        // from the copy.
        EXPECT_EQ(b.st_nlink, 1u);
        // The times the source had when the copy read it (the read moves
        // its access time).
        EXPECT_EQ(b.st_atim.tv_sec, 1000000000 + static_cast<int64_t>(f.bytes.size()));
        EXPECT_EQ(b.st_atim.tv_nsec, 5);
        EXPECT_EQ(b.st_mtim.tv_sec, a.st_mtim.tv_sec);
        EXPECT_EQ(b.st_mtim.tv_nsec, 7);
        // Compared for files without a stored creation time as well: whatever is reported for the
        // source has to be reported for the copy.
        EXPECT_EQ(b.st_crtim.tv_sec, a.st_crtim.tv_sec);
        EXPECT_EQ(b.st_crtim.tv_nsec, a.st_crtim.tv_nsec);
        if (f.crtime) {
            EXPECT_EQ(b.st_crtim.tv_sec, 900000000);
        }
        EXPECT_EQ(ReadFile(q), f.bytes);
        // The marker ~0u has to become 0 here, or the expected value below would have every bit
        // set.
        const uint32_t there = f.thereSmb == ~0u ? 0 : f.thereSmb;
        // No mask is used, so a stray bit fails the test. For sub/e.txt the source has none and
        // the old file was hidden, which gives hidden plus archive.
        EXPECT_EQ(b.st_smbattr, f.smb | there | VEMO_SMB_ARCHIVE);
    }
}
