// Moving and deleting the parts of attribute stores, and the clean-up of
// emptied store directories.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testkit.h"
#include "vemo_ea.h"
#include "vlibc_error.h"
#include "vlibc_stat.h"

using namespace vemo::test;

namespace {

// Each test starts with an empty tmpfs on /volume1, builds attribute stores there with plain file
// writes, runs the EA calls on them and then checks which paths are left and what they hold.
// FullStore lays out one store and MoveAll moves its three parts, while the data file itself is
// not moved. Because the expected state is read back from the file system, the tests depend on the
// exact names under @eaDir.
class EaStoreParts : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallFakeTool("/usr/vemo/bin/vemoacltool");
        MountTmpfs("/volume1");
    }
    // A file with both streams and a per-file directory.
    static void FullStore(const std::string &dir, const std::string &name)
    {
        // No directory is made beforehand, so these writes rely on WriteFile creating the missing
        // parents, the @eaDir and the per-file directory included.
        WriteFile(dir + "/" + name, "data");
        WriteFile(dir + "/@eaDir/" + name + "@VemoEAStream", "ea");
        WriteFile(dir + "/@eaDir/" + name + "@VemoResource", "rsrc");
        WriteFile(dir + "/@eaDir/" + name + "/VEMO@x", "x");
    }
    static int MoveAll(const std::string &from, const std::string &to)
    {
        // Kind 1 moves one named stream and kind 0 the per-file directory, which takes no stream
        // name. The sum is 0 when all three calls return 0, so one comparison covers the whole
        // store.
        return EARenameStream(1, from.c_str(), to.c_str(), "VemoResource") +
               EARenameStream(1, from.c_str(), to.c_str(), "VemoEAStream") +
               EARenameStream(0, from.c_str(), to.c_str(), nullptr);
    }
};

}  // namespace

TEST_F(EaStoreParts, StreamsAndPerFileDirectoryFollowTheNewName)
{
    FullStore("/volume1/s", "a.txt");
    // A cover alone must not keep the old store directory alive once the last part has left it.
    WriteFile("/volume1/s/@eaDir/.cover", "cover");
    // The target directory exists but has no @eaDir yet, so the move has to create one.
    MakeDirs("/volume1/t");
    EXPECT_EQ(MoveAll("/volume1/s/a.txt", "/volume1/t/b.txt"), 0);
    EXPECT_EQ(ReadFile("/volume1/t/@eaDir/b.txt@VemoEAStream"), "ea");
    EXPECT_EQ(ReadFile("/volume1/t/@eaDir/b.txt@VemoResource"), "rsrc");
    EXPECT_EQ(ReadFile("/volume1/t/@eaDir/b.txt/VEMO@x"), "x");
    // The old store directory held nothing else but its cover.
    EXPECT_FALSE(Exists("/volume1/s/@eaDir"));

    // Nothing to move in either layout: nothing happens.
    WriteFile("/volume1/t/c.txt", "data");
    // A file without a store is a success, and the listing below shows that no d.txt entry was
    // made for it.
    EXPECT_EQ(MoveAll("/volume1/t/c.txt", "/volume1/t/d.txt"), 0);
    EXPECT_EQ(ListDir("/volume1/t/@eaDir"),
              (std::vector<std::string>{"b.txt", "b.txt@VemoEAStream", "b.txt@VemoResource"}));

    // Kind 1 needs a stream name; a null one is refused as a bad parameter.
    EXPECT_EQ(EARenameStream(1, "/volume1/t/b.txt", "/volume1/t/e.txt", nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    // The stream name is valid here, so it is the kind that gets refused: only 0 and 1 are used
    // for real parts.
    EXPECT_EQ(EARenameStream(2, "/volume1/t/b.txt", "/volume1/t/e.txt", "VemoEAStream"), -1);
}

TEST_F(EaStoreParts, TargetStoreIsReplacedAndTheOldLayoutConvertedOnTheWay)
{
    FullStore("/volume1/s", "a.txt");
    // With the current resource stream gone, the old file written next is the only source for it,
    // so the move has to convert it.
    RemoveTree("/volume1/s/@eaDir/a.txt@VemoResource");
    WriteFile("/volume1/s/@eaDir/a.txt/VEMO:Resource", "old resource");
    // The target's store is the only thing in its store directory.
    WriteFile("/volume1/t/b.txt", "data");
    WriteFile("/volume1/t/@eaDir/b.txt/VEMO@stale", "stale");
    WriteFile("/volume1/t/@eaDir/b.txt@VemoEAStream", "stale stream");
    EXPECT_EQ(MoveAll("/volume1/s/a.txt", "/volume1/t/b.txt"), 0);
    EXPECT_EQ(ReadFile("/volume1/t/@eaDir/b.txt@VemoEAStream"), "ea");
    EXPECT_EQ(ReadFile("/volume1/t/@eaDir/b.txt@VemoResource"), "old resource");
    // The target directory is replaced, not merged: VEMO@stale is gone, and the old resource file
    // is not carried along because it has become a stream.
    EXPECT_EQ(ListDir("/volume1/t/@eaDir/b.txt"), std::vector<std::string>{"VEMO@x"});
    EXPECT_FALSE(Exists("/volume1/s/@eaDir"));

    // Removing the target's per-file directory empties its store directory,
    // which goes with it: the move still finds its way.
    WriteFile("/volume1/s/c.txt", "data");
    WriteFile("/volume1/s/@eaDir/c.txt/VEMO@y", "y");
    WriteFile("/volume1/w/d.txt", "data");
    WriteFile("/volume1/w/@eaDir/d.txt/VEMO@stale", "stale");
    EXPECT_EQ(EARenameStream(0, "/volume1/s/c.txt", "/volume1/w/d.txt", nullptr), 0);
    EXPECT_EQ(ListDir("/volume1/w/@eaDir/d.txt"), std::vector<std::string>{"VEMO@y"});
}

TEST_F(EaStoreParts, SameDirectoryUnderASecondNameIsKept)
{
    // Two names that reach one directory (as on a volume without case).
    WriteFile("/volume1/s/@eaDir/a.txt/VEMO@x", "x");
    // The link target is relative, so A.txt resolves to the a.txt beside it. Clearing the target
    // before the move would then delete the source's own attributes.
    ASSERT_EQ(symlink("a.txt", "/volume1/s/@eaDir/A.txt"), 0);
    EXPECT_EQ(EARenameStream(0, "/volume1/s/a.txt", "/volume1/s/A.txt", nullptr), 0);
    EXPECT_EQ(ReadFile("/volume1/s/@eaDir/a.txt/VEMO@x"), "x");
}

TEST_F(EaStoreParts, AcrossDevicesMvMoves)
{
    // A second mount makes rename() fail with EXDEV, so the parts have to be copied over and the
    // originals removed.
    MountTmpfs("/volume2");
    FullStore("/volume1/s", "a.txt");
    WriteFile("/volume2/s/a.txt", "data");
    EXPECT_EQ(MoveAll("/volume1/s/a.txt", "/volume2/s/a.txt"), 0);
    EXPECT_EQ(ReadFile("/volume2/s/@eaDir/a.txt@VemoEAStream"), "ea");
    EXPECT_EQ(ReadFile("/volume2/s/@eaDir/a.txt/VEMO@x"), "x");
    EXPECT_FALSE(Exists("/volume1/s/@eaDir"));
}

TEST_F(EaStoreParts, RemoveStoreParts)
{
    FullStore("/volume1/s", "a.txt");
    // Kind 0 removes the per-file directory and kind 1 both streams, without naming them. Only
    // after the second call is @eaDir empty and removed.
    EXPECT_EQ(EARemoveStore(0, "/volume1/s/a.txt"), 0);
    EXPECT_EQ(EARemoveStore(1, "/volume1/s/a.txt"), 0);
    EXPECT_FALSE(Exists("/volume1/s/@eaDir"));
    EXPECT_EQ(EARemoveStore(0, "/volume1/s/a.txt"), 0);  // nothing there

    // Entries are unlinked, not removed recursively.
    FullStore("/volume1/s", "b.txt");
    WriteFile("/volume1/s/@eaDir/b.txt/sub/f", "f");
    // The nested directory cannot be unlinked, so the call fails, but VEMO@x is gone all the same:
    // a failed removal is not rolled back.
    EXPECT_EQ(EARemoveStore(0, "/volume1/s/b.txt"), -1);
    EXPECT_TRUE(Exists("/volume1/s/@eaDir/b.txt/sub/f"));
    EXPECT_FALSE(Exists("/volume1/s/@eaDir/b.txt/VEMO@x"));
}

TEST_F(EaStoreParts, EmptyStoreDirectoryCleanUp)
{
    WriteFile("/volume1/s/@eaDir/.cover", "c");
    // The path may name an entry inside @eaDir that does not exist; the store directory is worked
    // out from the path.
    EXPECT_EQ(VEMOEARemoveEmptyDir("/volume1/s/@eaDir/a.txt@VemoEAStream"), 0);
    EXPECT_FALSE(Exists("/volume1/s/@eaDir"));
    EXPECT_EQ(VEMOEARemoveEmptyDir("/volume1/s/@eaDir/x"), 0);  // no such directory
    // A path with no @eaDir in it is an error, unlike a store directory that is merely absent.
    EXPECT_EQ(VEMOEARemoveEmptyDir("/volume1/s/x"), -1);
    WriteFile("/volume1/s/@eaDir/other", "o");
    EXPECT_EQ(VEMOEARemoveEmptyDir("/volume1/s/@eaDir"), -1);
    EXPECT_TRUE(Exists("/volume1/s/@eaDir/other"));
    // A ".cover" that is a directory keeps it too.
    RemoveTree("/volume1/s/@eaDir");
    MakeDirs("/volume1/s/@eaDir/.cover");
    EXPECT_EQ(VEMOEARemoveEmptyDir("/volume1/s/@eaDir"), -1);
    // A planted link is not followed.
    WriteFile("/volume1/elsewhere/.cover", "keep");
    MakeDirs("/volume1/u");
    ASSERT_EQ(symlink("/volume1/elsewhere", "/volume1/u/@eaDir"), 0);
    // The linked directory holds nothing but a cover, so following the link would delete that
    // file.
    EXPECT_EQ(VEMOEARemoveEmptyDir("/volume1/u/@eaDir"), -1);
    EXPECT_EQ(ReadFile("/volume1/elsewhere/.cover"), "keep");
}

TEST_F(EaStoreParts, ArchiveAttribute)
{
    WriteFile("/volume1/s/a.txt", "data");
    ASSERT_EQ(VEMOEAFileArchiveSet("/volume1/s/a.txt"), 0);
    VEMOStat st = {};
    // VEMOST_EXTRA requests the extra fields, among them the st_smbattr tested below.
    ASSERT_EQ(VLIBCFileStat("/volume1/s/a.txt", VEMOST_EXTRA, &st), 0);
    EXPECT_TRUE(st.st_smbattr & VEMO_SMB_ARCHIVE);
    EXPECT_EQ(VEMOEAFileArchiveSet("/volume1/s/missing"), -1);
}
