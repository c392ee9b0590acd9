// The by-path calls made on descriptors: a link another user put on the
// way, or at the name itself, never leads root to the file it points at.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "private/vemo_dir_fd.h"
#include "private/vemo_fixed_file.h"
#include "testkit.h"

using namespace vemo::test;

namespace {

const char kShare[] = "/tmp/share";
const char kVictimDir[] = "/tmp/rootdir";
const char kVictim[] = "/tmp/rootdir/victim";
const char kVictimText[] = "root:secret\n";
const char kRootOnly[] = "/tmp/rootonly";

// A share everyone may write, root's folder with its file, and in the
// share the user's link to root's folder (usr) and to root's file (ln).
void Fresh()
{
    RemoveTree(kShare);
    RemoveTree(kVictimDir);
    RemoveTree(kRootOnly);
    ASSERT_EQ(mkdir(kShare, 0777), 0);
    ASSERT_EQ(chmod(kShare, 0777), 0);
    ASSERT_EQ(mkdir(kVictimDir, 0755), 0);
    WriteFile(kVictim, kVictimText, 0644);
    ASSERT_EQ(RunAsUser(kOtherUid, kOtherGid,
                        [] {
                            return symlink(kVictimDir, "/tmp/share/usr") == 0 && symlink(kVictim, "/tmp/share/ln") == 0
                                       ? 0
                                       : 1;
                        }),
              0);
    // Root's own link, in a folder only root writes: followed.
    ASSERT_EQ(mkdir(kRootOnly, 0755), 0);
    ASSERT_EQ(symlink(kVictimDir, "/tmp/rootonly/link"), 0);
}

void ExpectVictimUntouched()
{
    struct stat st;
    ASSERT_EQ(lstat(kVictim, &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(st.st_nlink, 1u);
    EXPECT_EQ(ReadFile(kVictim).value_or("(none)"), kVictimText);
}

}  // namespace

TEST(DirEntry, AUsersLinkOnTheWayIsRefusedByEveryCall)
{
    Fresh();
    struct Case {
        const char *what;
        std::function<bool()> call;  // true when the call succeeded
    } cases[] = {
        {"stat",
         [] {
             struct stat st;
             return vemo::EntryStat("/tmp/share/usr/victim", &st) == 0;
         }},
        {"open for writing", [] { return vemo::EntryOpen("/tmp/share/usr/victim", O_WRONLY | O_TRUNC).valid(); }},
        {"create", [] { return vemo::EntryOpen("/tmp/share/usr/new", O_WRONLY | O_CREAT | O_EXCL, 0644).valid(); }},
        {"remove", [] { return vemo::EntryRemove("/tmp/share/usr/victim") == 0; }},
        {"rename from", [] { return vemo::EntryRename("/tmp/share/usr/victim", "/tmp/share/got") == 0; }},
        {"rename to", [] { return vemo::EntryRename("/tmp/share/ln", "/tmp/share/usr/victim") == 0; }},
        {"chmod", [] { return vemo::EntryChmod("/tmp/share/usr/victim", 0666) == 0; }},
        {"remove a tree", [] { return vemo::EntryRemoveTree("/tmp/share/usr/victim") == 0; }},
        {"hold", [] { return vemo::EntryHold("/tmp/share/usr/victim").valid(); }},
        {"real path", [] { return !vemo::EntryRealPath("/tmp/share/usr/victim").empty(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        errno = 0;
        EXPECT_FALSE(c.call());
        EXPECT_EQ(errno, ELOOP);
        ExpectVictimUntouched();
    }
    EXPECT_NE(access("/tmp/rootdir/new", F_OK), 0);
    EXPECT_NE(access("/tmp/share/got", F_OK), 0);
}

TEST(DirEntry, ALinkAtTheNameIsTheEntryItself)
{
    Fresh();
    struct stat st;
    ASSERT_EQ(vemo::EntryStat("/tmp/share/ln", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    errno = 0;
    EXPECT_FALSE(vemo::EntryOpen("/tmp/share/ln", O_RDONLY | O_NONBLOCK).valid());
    EXPECT_EQ(errno, ELOOP);
    EXPECT_EQ(vemo::EntryRealPath("/tmp/share/ln"), "/tmp/share/ln");
    errno = 0;
    EXPECT_NE(vemo::EntryChmod("/tmp/share/ln", 0666), 0);
    EXPECT_EQ(errno, ELOOP);
    // A FIFO is opened without blocking, and left as it is.
    ASSERT_EQ(RunAsUser(kOtherUid, kOtherGid, [] { return mkfifo("/tmp/share/fifo", 0644); }), 0);
    errno = 0;
    EXPECT_NE(vemo::EntryChmod("/tmp/share/fifo", 0666), 0);
    EXPECT_EQ(errno, EINVAL);
    ASSERT_EQ(lstat("/tmp/share/fifo", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    // Renamed and removed as a link; what it leads to stays.
    ASSERT_EQ(vemo::EntryRename("/tmp/share/ln", "/tmp/share/ln2"), 0);
    ASSERT_EQ(vemo::EntryRemove("/tmp/share/ln2"), 0);
    EXPECT_NE(lstat("/tmp/share/ln2", &st), 0);
    ExpectVictimUntouched();
}

TEST(DirEntry, HonestPathsWorkAsByName)
{
    Fresh();
    {
        vemo::UniqueFd fd = vemo::EntryOpen("/tmp/share/f", O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_TRUE(fd.valid());
        EXPECT_EQ(write(fd.get(), "x", 1), 1);
    }
    EXPECT_EQ(ReadFile("/tmp/share/f").value_or(""), "x");
    ASSERT_EQ(mkdir("/tmp/share/d", 0755), 0);
    struct stat st;
    // A folder's name with a trailing '/' names the folder.
    ASSERT_EQ(vemo::EntryStat("/tmp/share/d/", &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    ASSERT_EQ(vemo::EntryRename("/tmp/share/d/", "/tmp/share/e"), 0);
    EXPECT_EQ(vemo::EntryRemove("/tmp/share/e", AT_REMOVEDIR), 0);
    errno = 0;
    EXPECT_NE(vemo::EntryRemove("/tmp/share/none"), 0);
    EXPECT_EQ(errno, ENOENT);
    // chmod of a file and of a folder; a tree removed whole, a link in it
    // as a link; nothing there counts as removed.
    ASSERT_EQ(vemo::EntryChmod("/tmp/share/f", 0640), 0);
    ASSERT_EQ(stat("/tmp/share/f", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    WriteFile("/tmp/share/t/sub/g", "y");
    ASSERT_EQ(symlink(kVictimDir, "/tmp/share/t/sub/to-root"), 0);
    ASSERT_EQ(vemo::EntryChmod("/tmp/share/t", 0700), 0);
    ASSERT_EQ(stat("/tmp/share/t", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(vemo::EntryRemoveTree("/tmp/share/t"), 0);
    EXPECT_NE(lstat("/tmp/share/t", &st), 0);
    ExpectVictimUntouched();
    EXPECT_EQ(vemo::EntryRemoveTree("/tmp/share/t"), 0);
    EXPECT_EQ(vemo::EntryRemoveTree("/tmp/share/none/t"), 0);
    // Root's link in root's folder is followed on the way and as a folder.
    EXPECT_EQ(vemo::EntryRealPath("/tmp/rootonly/link/victim"), kVictim);
    EXPECT_EQ(vemo::EntryRealPath("/tmp/rootonly/link"), kVictimDir);
    vemo::UniqueFd held = vemo::EntryHold("/tmp/rootonly/link");
    ASSERT_TRUE(held.valid());
    ASSERT_EQ(fstat(held.get(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST(DirEntry, OnlyADescriptorsNameReopens)
{
    Fresh();
    vemo::UniqueFd fd(open(kVictim, O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(fd.valid());
    vemo::UniqueFd again = vemo::DescriptorPathOpen(vemo::DescriptorPath(fd.get()).c_str(), O_RDONLY);
    ASSERT_TRUE(again.valid());
    struct stat a, b;
    ASSERT_EQ(fstat(fd.get(), &a), 0);
    ASSERT_EQ(fstat(again.get(), &b), 0);
    EXPECT_EQ(a.st_ino, b.st_ino);
    EXPECT_EQ(vemo::DescriptorRealPath(fd.get()), kVictim);
    errno = 0;
    EXPECT_FALSE(vemo::DescriptorPathOpen("/tmp/share/ln", O_RDONLY).valid());
    EXPECT_EQ(errno, EINVAL);
}
