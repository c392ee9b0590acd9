// Rename and removal of whole attribute stores by file-system kind, with
// the index notices they send.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "index_fixture.h"
#include "testkit.h"
#include "vemo_ea.h"
#include "vemo_fs.h"
#include "vlibc_error.h"
#include "vlibc_stat.h"

using namespace vemo::test;

// Each test lays out attribute files on a tmpfs mounted at /volume1, makes a rename or removal
// call, then checks which files are left and, for null paths, the library's error code. A kind of
// -1 has the call work out the file system from the path, which the tests steer through
// /run/vemo_platform/fs_types; an explicit FS_TYPE value decides it directly. Steps inside a test
// build on the files left by earlier ones, so their order matters.
static ::testing::Environment *const g_shipped_config =
    ::testing::AddGlobalTestEnvironment(new vemo::test::ShippedConfigEnvironment);

namespace {

// Two zeros silence both indexes. A null pointer is not the same: it notifies both.
const int kNoNotices[2] = {0, 0};

class EaStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallFakeTool("/usr/vemo/bin/vemoacltool");
        MountTmpfs("/volume1");
    }
    // A file with both streams and a per-file directory.
    static void FullStore(const std::string &dir, const std::string &name)
    {
        // WriteFile makes the missing folders on the way, so the tests need not create s or @eaDir
        // first.
        WriteFile(dir + "/" + name, "data");
        WriteFile(dir + "/@eaDir/" + name + "@VemoEAStream", "ea");
        WriteFile(dir + "/@eaDir/" + name + "@VemoResource", "rsrc");
        WriteFile(dir + "/@eaDir/" + name + "/VEMO@x", "x");
    }
};

// False also when the stat fails, so a check that expects false says something only if the file
// exists.
bool Archived(const std::string &path)
{
    VEMOStat st = {};
    return VLIBCFileStat(path.c_str(), VEMOST_EXTRA, &st) == 0 && (st.st_smbattr & VEMO_SMB_ARCHIVE);
}

}  // namespace

TEST_F(EaStore, RenameOnExtMovesTheWholeStoreAndSetsTheArchiveAttribute)
{
    FullStore("/volume1/s", "a.txt");
    // Belongs to neither name, so it must stay: the rename moves entries by file name, not the
    // @eaDir folder as a whole.
    WriteFile("/volume1/s/@eaDir/.cover", "cover");
    // VEMOEARename moves only the store. The data file goes first, because the archive attribute
    // is set on the new name.
    ASSERT_EQ(rename("/volume1/s/a.txt", "/volume1/s/b.txt"), 0);
    EXPECT_EQ(VEMOEARename("/volume1/s/a.txt", "/volume1/s/b.txt", -1, kNoNotices), 0);
    // The list is exact, so anything left under a.txt fails here too.
    EXPECT_EQ(ListDir("/volume1/s/@eaDir"),
              (std::vector<std::string>{".cover", "b.txt", "b.txt@VemoEAStream", "b.txt@VemoResource"}));
    EXPECT_TRUE(Archived("/volume1/s/b.txt"));
    // A file system of no known kind.
    EXPECT_EQ(VEMOEARename("/proc/cpuinfo", "/proc/version", -1, kNoNotices), -1);
    EXPECT_EQ(VEMOEARename(nullptr, "/volume1/s/b.txt", -1, kNoNotices), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
}

TEST_F(EaStore, RenameOnFatMovesTheCompanionThenThePerFileDirectory)
{
    WriteFile("/run/vemo_platform/fs_types", "/volume1 vfat\n");
    WriteFile("/volume1/s/b.txt", "data");
    WriteFile("/volume1/s/._a.txt", "companion");
    // A companion already at the new name must be replaced, not block the move.
    WriteFile("/volume1/s/._b.txt", "stale companion");
    WriteFile("/volume1/s/@eaDir/a.txt/VEMO@x", "x");
    WriteFile("/volume1/s/@eaDir/a.txt@VemoEAStream", "not used on FAT");
    EXPECT_EQ(VEMOEARename("/volume1/s/a.txt", "/volume1/s/b.txt", -1, kNoNotices), 0);
    EXPECT_EQ(ReadFile("/volume1/s/._b.txt"), "companion");
    EXPECT_FALSE(Exists("/volume1/s/._a.txt"));
    EXPECT_EQ(ReadFile("/volume1/s/@eaDir/b.txt/VEMO@x"), "x");
    EXPECT_TRUE(Exists("/volume1/s/@eaDir/a.txt@VemoEAStream"));
    // Unlike on EXT, the rename leaves the archive attribute unset.
    EXPECT_FALSE(Archived("/volume1/s/b.txt"));

    // Without a companion the per-file directory stays under the old name.
    WriteFile("/volume1/s/@eaDir/c.txt/VEMO@y", "y");
    // Finding no companion still counts as success, so the result alone doesn't tell whether
    // anything moved.
    EXPECT_EQ(VEMOEARename("/volume1/s/c.txt", "/volume1/s/d.txt", FS_TYPE_VFAT, kNoNotices), 0);
    EXPECT_TRUE(Exists("/volume1/s/@eaDir/c.txt/VEMO@y"));
    EXPECT_FALSE(Exists("/volume1/s/@eaDir/d.txt"));
}

TEST_F(EaStore, RemoveByKind)
{
    // EXT: both streams and the per-file directory, then the empty store.
    FullStore("/volume1/s", "a.txt");
    EXPECT_EQ(VEMOEARemove("/volume1/s/a.txt", -1, kNoNotices), 0);
    // Only a.txt had entries here, so taking them out leaves @eaDir empty and it goes as well.
    EXPECT_FALSE(Exists("/volume1/s/@eaDir"));
    EXPECT_TRUE(Archived("/volume1/s/a.txt"));
    // A subdirectory in the per-file directory fails the removal.
    FullStore("/volume1/s", "b.txt");
    WriteFile("/volume1/s/@eaDir/b.txt/sub/f", "f");
    // What is left of b.txt keeps @eaDir from becoming empty, so the checks that follow look at
    // single entries and not at the folder.
    EXPECT_EQ(VEMOEARemove("/volume1/s/b.txt", FS_TYPE_EXT3, kNoNotices), -1);

    // The keep-stream variant, and the next removal takes the stream too.
    FullStore("/volume1/s", "c.txt");
    EXPECT_EQ(VEMOEARemoveKeepEAStream("/volume1/s/c.txt", -1), 0);
    EXPECT_EQ(ReadFile("/volume1/s/@eaDir/c.txt@VemoEAStream"), "ea");
    EXPECT_FALSE(Exists("/volume1/s/@eaDir/c.txt@VemoResource"));
    EXPECT_FALSE(Exists("/volume1/s/@eaDir/c.txt"));
    // Succeeds although the resource stream and the per-file directory are already gone.
    EXPECT_EQ(VEMOEARemove("/volume1/s/c.txt", -1, kNoNotices), 0);
    EXPECT_FALSE(Exists("/volume1/s/@eaDir/c.txt@VemoEAStream"));

    // HFS+: nothing is removed.
    FullStore("/volume1/h", "a.txt");
    // One tmpfs plays three kinds, told apart by path: h is HFS+, f is FAT, and s is not listed,
    // so it still behaves as EXT.
    WriteFile("/run/vemo_platform/fs_types", "/volume1/h hfsplus\n/volume1/f vfat\n");
    EXPECT_EQ(VEMOEARemove("/volume1/h/a.txt", -1, kNoNotices), 0);
    EXPECT_TRUE(Exists("/volume1/h/@eaDir/a.txt@VemoEAStream"));

    // FAT: the companion, and after it the per-file directory.
    WriteFile("/volume1/f/a.txt", "data");
    WriteFile("/volume1/f/._a.txt", "companion");
    WriteFile("/volume1/f/@eaDir/a.txt/VEMO@x", "x");
    WriteFile("/volume1/f/@eaDir/b.txt/VEMO@x", "x");
    EXPECT_EQ(VEMOEARemove("/volume1/f/a.txt", -1, kNoNotices), 0);
    EXPECT_FALSE(Exists("/volume1/f/._a.txt"));
    EXPECT_FALSE(Exists("/volume1/f/@eaDir/a.txt"));
    EXPECT_EQ(VEMOEARemove("/volume1/f/b.txt", -1, kNoNotices), 0);  // no companion: kept
    EXPECT_TRUE(Exists("/volume1/f/@eaDir/b.txt/VEMO@x"));

    // A name without '/' is judged by the current directory.
    ASSERT_EQ(chdir("/volume1/s"), 0);
    FullStore("/volume1/s", "d.txt");
    EXPECT_EQ(VEMOEARemove("d.txt", -1, kNoNotices), 0);
    EXPECT_FALSE(Exists("/volume1/s/@eaDir/d.txt"));

    EXPECT_EQ(VEMOEARemove(nullptr, -1, nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
}

TEST_F(EaStore, IndexNoticesFollowTheFlags)
{
    using shares_test::Section;
    // Both indexes are on for the share, so a queue that stays empty below is due to the flags.
    index_test::Box("supportphoto=\"yes\"\nsupportfileindex=\"yes\"\n",
                    Section("music", "/volume1/music", "\tmediaindex=yes\n\tfileindex=yes\n"));
    const std::string mediaQueue = "/var/spool/vemo_indexing_queue";
    const std::string findexQueue = "/volume1/@eaDir/music/VEMO@file_index_queue";
    MakeDirs("/var/spool");
    WriteFile("/volume1/music/y.mp3", "data");
    // Made in advance because the check after the first rename compares with an empty file, which
    // a missing one would not match. The media queue may be missing, hence its value_or.
    WriteFile(findexQueue, "");

    // x.mp3 has neither data nor a store; the call still returns 0, and notices depend on the
    // flags alone.
    EXPECT_EQ(VEMOEARename("/volume1/music/x.mp3", "/volume1/music/y.mp3", -1, kNoNotices), 0);
    EXPECT_EQ(ReadFile(mediaQueue).value_or(""), "");
    EXPECT_EQ(ReadFile(findexQueue), "");

    // The first flag is the file index's: 1 there queues its notice while the media queue stays
    // empty.
    const int findexOnly[2] = {1, 0};
    EXPECT_EQ(VEMOEARename("/volume1/music/x.mp3", "/volume1/music/y.mp3", -1, findexOnly), 0);
    EXPECT_EQ(ReadFile(mediaQueue).value_or(""), "");
    std::string queued = ReadFile(findexQueue).value_or("");
    EXPECT_NE(queued.find("N:"), std::string::npos) << queued;
    EXPECT_NE(queued.find("y.mp3"), std::string::npos) << queued;

    // No flags: both indexes hear of it.
    WriteFile(findexQueue, "");
    // The queue was emptied just before, so the N: found below comes from this call. The media
    // line puts the new path before the old one.
    EXPECT_EQ(VEMOEARename("/volume1/music/x.mp3", "/volume1/music/y.mp3", -1, nullptr), 0);
    EXPECT_EQ(ReadFile(mediaQueue).value_or(""), "n:/volume1/music/y.mp3:/volume1/music/x.mp3\n");
    EXPECT_NE(ReadFile(findexQueue).value_or("").find("N:"), std::string::npos);

    // Removal notices, also where nothing of the store is removed (HFS+).
    WriteFile(mediaQueue, "");
    WriteFile(findexQueue, "");
    EXPECT_EQ(VEMOEARemove("/volume1/music/y.mp3", FS_TYPE_HFSPLUS, nullptr), 0);
    EXPECT_EQ(ReadFile(mediaQueue).value_or(""), "D:/volume1/music/y.mp3\n");
    EXPECT_NE(ReadFile(findexQueue).value_or("").find("D:"), std::string::npos);
}
