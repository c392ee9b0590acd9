// Files root keeps under fixed names in /tmp: what a local user planted
// there first is never read, and never written through, by root.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "plant.h"
#include "private/vemo_fixed_file.h"
#include "testkit.h"
#include "vlibc_file.h"

using namespace vemo::test;

namespace {

const char kName[] = "/tmp/fixed.status";
const char kVictim[] = "/tmp/victim";
const char kVictimText[] = "root:secret\n";

void Fresh()
{
    RemoveTree(kName);
    WriteFile(kVictim, kVictimText, 0644);
}

// The name holds root's own regular file of `mode` with `content`.
void ExpectRootsFile(const std::string &content, mode_t mode)
{
    struct stat st;
    ASSERT_EQ(lstat(kName, &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_nlink, 1u);
    EXPECT_EQ(st.st_mode & 07777, mode);
    EXPECT_EQ(ReadFile(kName).value_or("(none)"), content);
}

}  // namespace

TEST(FixedFile, ReadersIgnoreWhatOthersPlanted)
{
    for (const Plant &plant : Plants()) {
        SCOPED_TRACE(plant.what);
        Fresh();
        ASSERT_TRUE(plant.make(kName, kVictim, "planted\n"));
        SyslogCapture log;
        // A FIFO must not block the reader.
        errno = 0;
        EXPECT_FALSE(vemo::FixedFileOpenRead(kName).valid());
        EXPECT_EQ(errno, EPERM);
        EXPECT_FALSE(vemo::FixedFileOpenRead(kName, O_RDWR).valid());
        EXPECT_FALSE(vemo::UniqueFile(vemo::FixedFileFopenRead(kName)));
        EXPECT_FALSE(vemo::FixedFileExists(kName));
        EXPECT_TRUE(log.Contains("/tmp/fixed.status is not root's own file, ignored")) << log.Joined();
    }

    // Nothing there is no error worth a line; root's own file is read.
    Fresh();
    errno = 0;
    EXPECT_FALSE(vemo::FixedFileOpenRead(kName).valid());
    EXPECT_EQ(errno, ENOENT);
    WriteFile(kName, "mine\n", 0644);
    vemo::UniqueFile fp(vemo::FixedFileFopenRead(kName));
    ASSERT_TRUE(fp);
    char line[16] = "";
    ASSERT_NE(fgets(line, sizeof line, fp.get()), nullptr);
    EXPECT_STREQ(line, "mine\n");
    EXPECT_TRUE(vemo::FixedFileExists(kName));
}

TEST(FixedFile, WritersReplaceWhatOthersPlanted)
{
    for (const Plant &plant : Plants()) {
        SCOPED_TRACE(plant.what);
        Fresh();
        ASSERT_TRUE(plant.make(kName, kVictim, "planted\n"));
        for (int flags : {O_WRONLY | O_TRUNC, O_RDWR, O_WRONLY | O_APPEND}) {
            SCOPED_TRACE(flags);
            vemo::UniqueFd fd = vemo::FixedFileOpenWrite(kName, flags, 0600);
            ASSERT_TRUE(fd.valid());
            ASSERT_EQ(write(fd.get(), "mine\n", 5), 5);
            fd.reset();
            ExpectRootsFile("mine\n", 0600);
            RemoveTree(kName);
            ASSERT_TRUE(plant.make(kName, kVictim, "planted\n"));
        }
        EXPECT_EQ(ReadFile(kVictim).value_or(""), kVictimText);
        EXPECT_FALSE(Exists(DanglingTarget(kName)));
    }

    // Root's own file is kept: emptied, appended to or written in place.
    Fresh();
    WriteFile(kName, "old text\n", 0644);
    const ino_t ino = Inode(kName);
    vemo::UniqueFd fd = vemo::FixedFileOpenWrite(kName, O_WRONLY | O_APPEND, 0600);
    ASSERT_TRUE(fd.valid());
    ASSERT_EQ(write(fd.get(), "more\n", 5), 5);
    fd.reset();
    ExpectRootsFile("old text\nmore\n", 0644);
    fd = vemo::FixedFileOpenWrite(kName, O_RDWR, 0600);
    ASSERT_TRUE(fd.valid());
    ASSERT_EQ(pwrite(fd.get(), "new", 3, 0), 3);
    fd.reset();
    ExpectRootsFile("new text\nmore\n", 0644);
    fd = vemo::FixedFileOpenWrite(kName, O_WRONLY | O_TRUNC, 0600);
    ASSERT_TRUE(fd.valid());
    fd.reset();
    ExpectRootsFile("", 0644);
    EXPECT_EQ(Inode(kName), ino);

    // A folder of the user's at the name cannot be made a file: a failure.
    RemoveTree(kName);
    ASSERT_EQ(RunAsUser(kOtherUid, kOtherGid,
                        [] { return mkdir(kName, 0755) == 0 && mkdir("/tmp/fixed.status/d", 0755) == 0 ? 0 : 1; }),
              0);
    EXPECT_FALSE(vemo::FixedFileOpenWrite(kName, O_WRONLY, 0600).valid());
}

TEST(FixedFile, AWriterRacingAUserNeverWritesThroughALink)
{
    Fresh();
    // The user plants a link whenever the name is free; root removes its
    // file each time, as a writer that starts the file anew would.
    UserLoop loop(kOtherUid, kOtherGid, [] { (void)!symlink(kVictim, kName); });
    ASSERT_TRUE(loop.Ready());
    int written = 0;
    for (int i = 0; i < 300; i++) {
        unlink(kName);
        vemo::UniqueFd fd = vemo::FixedFileOpenWrite(kName, O_WRONLY | O_TRUNC, 0600);
        if (fd.valid() && write(fd.get(), "mine\n", 5) == 5) written++;
    }
    loop.Stop();
    EXPECT_GT(written, 0);
    EXPECT_EQ(ReadFile(kVictim).value_or(""), kVictimText);
}

TEST(FixedFile, FoldersOthersMayWrite)
{
    MakeDirs("/home/user/sub");
    ASSERT_EQ(chown("/home/user/sub", kOtherUid, kOtherGid), 0);
    MakeDirs("/etc/group-w");
    ASSERT_EQ(chmod("/etc/group-w", 0775), 0);
    const struct {
        const char *path;
        bool others;
    } cases[] = {
        {"/tmp/x", true},           {"/tmp/", true},          {"/etc/x", false},        {"/x", false},
        {"/home/user/sub/x", true}, {"/etc/group-w/x", true}, {"/missing/dir/x", true}, {"relative", false},
    };
    ASSERT_EQ(chdir("/"), 0);
    for (const auto &c : cases) EXPECT_EQ(vemo::FolderOthersMayWrite(c.path), c.others) << c.path;
}

// Another root writer renames its new file over the name again and again:
// the file a reader opened a moment before has no link left by the time it
// is looked at. That is not a plant: the name is opened again, so no read
// fails, no writer throws the other's file away, and no rewrite starts
// from nothing.
TEST(FixedFile, AFileRenamedOverIsOpenedAgain)
{
    Fresh();
    WriteFile(kName, "a=\"1\"\n", 0644);
    // Two of them, each with its own temporary: the window between an open
    // and its look is short.
    auto renamer = [](const char *temporary) {
        return [temporary] {
            int fd = open(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0) return;
            (void)!write(fd, "a=\"1\"\n", 6);
            close(fd);
            rename(temporary, kName);
        };
    };
    UserLoop first(0, 0, renamer("/tmp/fixed.status.1"));
    UserLoop second(0, 0, renamer("/tmp/fixed.status.2"));
    ASSERT_TRUE(first.Ready() && second.Ready());
    SyslogCapture log;
    int reads = 0, writes = 0, rewrites = 0, started_empty = 0;
    for (int i = 0; i < 3000; i++) {
        if (!vemo::FixedFileOpenRead(kName).valid()) reads++;
        if (!vemo::FixedFileOpenWrite(kName, O_WRONLY | O_APPEND, 0600).valid()) writes++;
        if (i % 10 == 0) {
            if (VLIBCFileSetKeyValue(kName, "b", "2", "%s=\"%s\"\n") < 0) rewrites++;
            char value[8] = "";
            // Read at once: the renamer's file or the rewrite's, which must
            // hold the key it started from.
            if (VLIBCFileGetKeyValue(kName, "a", value, sizeof value, 0) != 2) started_empty++;
        }
    }
    first.Stop();
    second.Stop();
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(rewrites, 0);
    EXPECT_EQ(started_empty, 0);
    EXPECT_FALSE(log.Contains("is not root's own file")) << log.Joined();
}
