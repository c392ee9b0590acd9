// Folders and files reached by descriptor: a link or folder that another
// user plants in a folder everyone may write never leads root elsewhere.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "private/vemo_dir_fd.h"
#include "private/vemo_fixed_file.h"
#include "private/vemo_run.h"
#include "testkit.h"

using namespace vemo::test;

namespace {

// /tmp/share is a folder as a share is: everyone may write it.
const char kShare[] = "/tmp/share";
const char kVictimDir[] = "/tmp/rootdir";
const char kVictim[] = "/tmp/rootdir/victim";
const char kVictimText[] = "root:secret\n";

void Fresh()
{
    RemoveTree(kShare);
    RemoveTree(kVictimDir);
    ASSERT_EQ(mkdir(kShare, 0777), 0);
    ASSERT_EQ(chmod(kShare, 0777), 0);
    ASSERT_EQ(mkdir(kVictimDir, 0755), 0);
    WriteFile(kVictim, kVictimText, 0644);
}

// Runs fn as the other user and expects it to have done its part.
void AsOther(const std::function<int()> &fn) { ASSERT_EQ(RunAsUser(kOtherUid, kOtherGid, fn), 0); }

void ExpectVictimUntouched()
{
    struct stat st;
    ASSERT_EQ(stat(kVictim, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(ReadFile(kVictim).value_or("(none)"), kVictimText);
}

}  // namespace

TEST(DirFd, WalksOnlyThroughLinksRootPut)
{
    Fresh();
    AsOther([] { return symlink(kVictimDir, "/tmp/share/usr") == 0 ? 0 : 1; });
    ASSERT_EQ(mkdir("/tmp/rootonly", 0755), 0);
    ASSERT_EQ(symlink(kVictimDir, "/tmp/rootonly/link"), 0);
    ASSERT_EQ(symlink(kVictimDir, "/tmp/roots"), 0);  // root's own, in sticky /tmp

    struct Case {
        const char *path;
        bool opens;
    } cases[] = {
        {"/tmp/share/usr", false},                                   // the user's link
        {"/tmp/share/usr/", false}, {"/tmp/rootonly/link", true},    // root's, in a folder only root writes
        {"/tmp/roots", true},                                        // root's, in a sticky folder
        {"/tmp/share", true},       {"/tmp/rootdir/victim", false},  // not a folder
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        vemo::UniqueFd fd = vemo::DirOpenNoFollow(c.path);
        EXPECT_EQ(fd.valid(), c.opens);
    }
    // Root's links where someone else may have made them: in a user's
    // sticky folder (the user may rename root's entries away and put
    // others there), and on USB or eSATA disks, whose owners and modes are
    // what their maker wrote.
    ASSERT_EQ(mkdir("/tmp/usersticky", 01777), 0);
    ASSERT_EQ(chmod("/tmp/usersticky", 01777), 0);
    ASSERT_EQ(chown("/tmp/usersticky", kOtherUid, kOtherGid), 0);
    ASSERT_EQ(symlink(kVictimDir, "/tmp/usersticky/link"), 0);
    MountTmpfs("/volumeUSB1/usbshare", 1 << 20);
    MountTmpfs("/volumeSATA1/satashare", 1 << 20);
    ASSERT_EQ(mkdir("/volumeUSB1/usbshare/rootonly", 0755), 0);
    ASSERT_EQ(symlink(kVictimDir, "/volumeUSB1/usbshare/rootonly/link"), 0);
    ASSERT_EQ(chmod("/volumeSATA1/satashare", 0755), 0);
    ASSERT_EQ(symlink(kVictimDir, "/volumeSATA1/satashare/link"), 0);
    // The same disk bound into another place is still that disk.
    ASSERT_EQ(mkdir("/tmp/bound", 0755), 0);
    ASSERT_EQ(ShellOutput("mount --bind /volumeUSB1/usbshare/rootonly /tmp/bound && echo ok"), "ok\n");
    for (const char *path : {"/tmp/usersticky/link", "/volumeUSB1/usbshare/rootonly/link",
                             "/volumeSATA1/satashare/link", "/tmp/bound/link"}) {
        SCOPED_TRACE(path);
        errno = 0;
        EXPECT_FALSE(vemo::DirOpenNoFollow(path).valid());
        EXPECT_EQ(errno, ELOOP);
    }
    EXPECT_TRUE(vemo::DirOpenNoFollow("/volumeUSB1/usbshare/rootonly").valid());
    ShellOutput("umount /tmp/bound");

    std::string name;
    EXPECT_FALSE(vemo::DirOpenParent("/tmp/share/usr/victim", &name).valid());
    vemo::UniqueFd parent = vemo::DirOpenParent("/tmp/share/usr", &name);
    ASSERT_TRUE(parent.valid());
    EXPECT_EQ(name, "usr");
    for (const char *bad : {"", "/", "/tmp/share/", "/tmp/..", "."})
        EXPECT_FALSE(vemo::DirOpenParent(bad, &name).valid());
    RemoveTree("/tmp/rootonly");
    unlink("/tmp/roots");
}

TEST(DirFd, MakesFoldersWithTheirModeAndNeverTakesAPlantedOne)
{
    Fresh();
    vemo::UniqueFd share = vemo::DirOpenNoFollow(kShare);
    ASSERT_TRUE(share.valid());
    mode_t old = umask(022);
    bool made = false;
    vemo::UniqueFd fd = vemo::DirMakeAt(share.get(), "@eaDir", 0777, true, &made);
    umask(old);
    ASSERT_TRUE(fd.valid());
    EXPECT_TRUE(made);
    struct stat st;
    ASSERT_EQ(lstat("/tmp/share/@eaDir", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0777u);
    // Taken again as it is.
    EXPECT_TRUE(vemo::DirMakeAt(share.get(), "@eaDir", 0700, true, &made).valid());
    EXPECT_FALSE(made);
    EXPECT_FALSE(vemo::DirMakeAt(share.get(), "@eaDir", 0700, false).valid());

    // A link to root's folder at the name: refused, the folder keeps its mode.
    AsOther([] { return symlink(kVictimDir, "/tmp/share/planted") == 0 ? 0 : 1; });
    errno = 0;
    EXPECT_FALSE(vemo::DirMakeAt(share.get(), "planted", 0777, true).valid());
    EXPECT_EQ(errno, EEXIST);
    ASSERT_EQ(stat(kVictimDir, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    ExpectVictimUntouched();
}

TEST(DirFd, CopyReplacesAPlantedLinkAndRefusesALinkedSource)
{
    Fresh();
    WriteFile("/tmp/share/a", "user bytes\n", 0640);
    AsOther([] {
        return symlink(kVictim, "/tmp/share/b") == 0 && symlink(kVictim, "/tmp/share/c") == 0 &&
                       mkfifo("/tmp/share/fifo", 0666) == 0
                   ? 0
                   : 1;
    });
    vemo::UniqueFd share = vemo::DirOpenNoFollow(kShare);
    ASSERT_TRUE(share.valid());

    ASSERT_EQ(vemo::FileCopyAt(share.get(), "a", share.get(), "b"), 0);
    ExpectVictimUntouched();
    struct stat st;
    ASSERT_EQ(lstat("/tmp/share/b", &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadFile("/tmp/share/b").value_or(""), "user bytes\n");
    EXPECT_EQ(vemo::FileCopyAt(share.get(), "a", share.get(), "d", 0600), 0);
    ASSERT_EQ(lstat("/tmp/share/d", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, 0u);
    // Given an owner, the copy is that user's, with its mode.
    EXPECT_EQ(vemo::FileCopyAt(share.get(), "a", share.get(), "d", 0640, kOtherUid, kOtherGid), 0);
    ASSERT_EQ(lstat("/tmp/share/d", &st), 0);
    EXPECT_EQ(st.st_uid, kOtherUid);
    EXPECT_EQ(st.st_gid, kOtherGid);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // A source that is a link (to root's file) or a FIFO is never read.
    errno = 0;
    EXPECT_EQ(vemo::FileCopyAt(share.get(), "c", share.get(), "e"), -1);
    EXPECT_EQ(errno, ELOOP);
    EXPECT_EQ(vemo::FileCopyAt(share.get(), "fifo", share.get(), "e"), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_NE(lstat("/tmp/share/e", &st), 0);
    // Nor root's file under a second name in the share: a hard link that a
    // kernel without protected_hardlinks lets a user make (root makes it
    // here). Root's folder may hold such a file.
    ASSERT_EQ(link(kVictim, "/tmp/share/hard"), 0);
    EXPECT_EQ(vemo::FileCopyAt(share.get(), "hard", share.get(), "e"), -1);
    EXPECT_EQ(errno, EMLINK);
    EXPECT_NE(lstat("/tmp/share/e", &st), 0);
    vemo::UniqueFd rootDir = vemo::DirOpenNoFollow(kVictimDir);
    ASSERT_EQ(vemo::FileCopyAt(rootDir.get(), "victim", share.get(), "e"), 0);
    EXPECT_EQ(ReadFile("/tmp/share/e").value_or(""), kVictimText);
    ASSERT_EQ(unlink("/tmp/share/e"), 0);
    ASSERT_EQ(unlink("/tmp/share/hard"), 0);
    // Another user's file under a second name is refused too; the copy's
    // user's own file is theirs to copy.
    WriteFile("/tmp/rootdir/others", "theirs\n", 0600);
    ASSERT_EQ(chown("/tmp/rootdir/others", 2000, 2000), 0);
    ASSERT_EQ(link("/tmp/rootdir/others", "/tmp/share/hard"), 0);
    EXPECT_EQ(vemo::FileCopyAt(share.get(), "hard", share.get(), "e", 0777), -1);
    EXPECT_EQ(errno, EMLINK);
    EXPECT_EQ(vemo::FileCopyAt(share.get(), "hard", share.get(), "e", 0777, kOtherUid, kOtherGid), -1);
    EXPECT_NE(lstat("/tmp/share/e", &st), 0);
    ASSERT_EQ(chown("/tmp/rootdir/others", kOtherUid, kOtherGid), 0);
    ASSERT_EQ(vemo::FileCopyAt(share.get(), "hard", share.get(), "e", 0600, kOtherUid, kOtherGid), 0);
    EXPECT_EQ(ReadFile("/tmp/share/e").value_or(""), "theirs\n");
    ASSERT_EQ(unlink("/tmp/share/e"), 0);
    ASSERT_EQ(unlink("/tmp/share/hard"), 0);
    // Nothing half-made is left beside.
    EXPECT_EQ(ListDir(kShare).size(), 5u);  // a, b, c, d, fifo
}

TEST(DirFd, OpensOnlyTheFileThatWasMoved)
{
    Fresh();
    WriteFile("/tmp/share/moved", "x", 0644);
    struct stat moved;
    ASSERT_EQ(lstat("/tmp/share/moved", &moved), 0);
    // Held open, so that no new file can get its inode number.
    vemo::UniqueFd keep(open("/tmp/share/moved", O_RDONLY));
    vemo::UniqueFd share = vemo::DirOpenNoFollow(kShare);
    EXPECT_TRUE(vemo::FileOpenSameAt(share.get(), "moved", moved, O_RDONLY).valid());
    // Swapped for a link to root's file, or for another file.
    ASSERT_EQ(unlink("/tmp/share/moved"), 0);
    AsOther([] { return symlink(kVictim, "/tmp/share/moved") == 0 ? 0 : 1; });
    EXPECT_FALSE(vemo::FileOpenSameAt(share.get(), "moved", moved, O_RDONLY).valid());
    ASSERT_EQ(unlink("/tmp/share/moved"), 0);
    WriteFile("/tmp/share/moved", "y", 0644);
    errno = 0;
    EXPECT_FALSE(vemo::FileOpenSameAt(share.get(), "moved", moved, O_RDONLY).valid());
    EXPECT_EQ(errno, ESTALE);
}

TEST(DirFd, TreeRemovalTakesLinksNotWhatTheyLeadTo)
{
    Fresh();
    MakeDirs("/tmp/share/t/sub/deeper", 0777);
    for (const char *dir : {"/tmp/share/t", "/tmp/share/t/sub"}) ASSERT_EQ(chmod(dir, 0777), 0);
    WriteFile("/tmp/share/t/sub/deeper/f", "x");
    WriteFile("/tmp/share/t/g", "y");
    AsOther([] {
        return symlink(kVictimDir, "/tmp/share/t/sub/dirlink") == 0 && symlink(kVictim, "/tmp/share/t/filelink") == 0
                   ? 0
                   : 1;
    });
    vemo::UniqueFd share = vemo::DirOpenNoFollow(kShare);
    ASSERT_TRUE(share.valid());
    EXPECT_EQ(vemo::TreeRemoveAt(share.get(), "t"), 0);
    EXPECT_FALSE(Exists("/tmp/share/t"));
    ExpectVictimUntouched();
    EXPECT_EQ(ListDir(kVictimDir), std::vector<std::string>{"victim"});

    // A link or a file at the name goes itself; nothing there is no failure.
    AsOther([] { return symlink(kVictimDir, "/tmp/share/l") == 0 ? 0 : 1; });
    WriteFile("/tmp/share/file", "z");
    for (const char *name : {"l", "file", "missing"}) EXPECT_EQ(vemo::TreeRemoveAt(share.get(), name), 0) << name;
    EXPECT_TRUE(ListDir(kShare).empty());
    ExpectVictimUntouched();
}

TEST(DirFd, RenameOpensWhatWasMovedAndMakePathRefusesLinks)
{
    Fresh();
    WriteFile("/tmp/share/f", "mine", 0644);
    AsOther(
        [] { return symlink(kVictim, "/tmp/share/link") == 0 && symlink(kVictimDir, "/tmp/share/via") == 0 ? 0 : 1; });
    struct Case {
        const char *from, *to;
        int rc;
    } cases[] = {
        {"/tmp/share/f", "/tmp/share/g", 0},            // moved and opened
        {"/tmp/share/link", "/tmp/share/h", 1},         // a link moves, but is never opened
        {"/tmp/share/g", "/tmp/share/via/victim", -1},  // not into a folder behind the user's link
        {"/tmp/share/via/victim", "/tmp/share/v", -1},  // nor out of one
        {"/tmp/share/missing", "/tmp/share/m", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.from);
        vemo::UniqueFd fd;
        struct stat moved {};
        EXPECT_EQ(vemo::RenameAndOpen(c.from, c.to, O_RDONLY, &fd, &moved), c.rc);
        EXPECT_EQ(fd.valid(), c.rc == 0);
        struct stat st;
        if (c.rc == 0) {
            ASSERT_EQ(fstat(fd.get(), &st), 0);
            EXPECT_EQ(st.st_ino, moved.st_ino);
            EXPECT_EQ(ReadFile(c.to).value_or(""), "mine");
        }
    }
    ExpectVictimUntouched();

    // A folder made by its path, with its mode; never through the user's link.
    bool made = false;
    vemo::UniqueFd dir = vemo::DirMakePath("/tmp/share/new", 0751, false, &made);
    EXPECT_TRUE(dir.valid());
    EXPECT_TRUE(made);
    struct stat st;
    ASSERT_EQ(lstat("/tmp/share/new", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0751u);
    EXPECT_TRUE(vemo::DirMakePath("/tmp/share/new//", 0700, true, &made).valid());
    EXPECT_FALSE(made);
    EXPECT_FALSE(vemo::DirMakePath("/tmp/share/via/sub", 0777, true).valid());
    EXPECT_FALSE(Exists("/tmp/rootdir/sub"));
}

TEST(DirFd, AChildProgramOpensTheHeldFileWhateverHasItsNameNow)
{
    Fresh();
    WriteFile("/tmp/share/held", "held\n", 0644);
    vemo::UniqueFd fd(open("/tmp/share/held", O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(fd.valid());
    ASSERT_EQ(unlink("/tmp/share/held"), 0);
    AsOther([] { return symlink(kVictim, "/tmp/share/held") == 0 ? 0 : 1; });
    std::string out;
    vemo::RunOptions opt;
    opt.output = &out;
    ASSERT_EQ(vemo::RunCommand({"/bin/cat", vemo::ChildDescriptorPath(fd.get())}, opt), 0);
    EXPECT_EQ(out, "held\n");
}

TEST(DirFd, ProgramWorksInTheHeldFolderAfterARename)
{
    MakeDirs("/srv/held/dir");
    vemo::UniqueFd fd = vemo::DirOpenNoFollow("/srv/held/dir");
    ASSERT_TRUE(fd.valid());
    // The name now leads elsewhere; the program still works in the folder held.
    ASSERT_EQ(rename("/srv/held/dir", "/srv/held/moved"), 0);
    MakeDirs("/srv/other");
    ASSERT_EQ(symlink("/srv/other", "/srv/held/dir"), 0);
    const std::string cwd = vemo::ChildDescriptorPath(fd.get());
    vemo::RunOptions opt;
    opt.cwd = cwd.c_str();
    ASSERT_EQ(vemo::RunCommand({"/bin/touch", "made"}, opt), 0);
    EXPECT_TRUE(Exists("/srv/held/moved/made"));
    EXPECT_FALSE(Exists("/srv/other/made"));
}
