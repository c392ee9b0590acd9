// The safe rewrite: owner, mode, temporaries and failure paths, through the
// shared routine and through every writer built on it.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "plant.h"
#include "private/vemo_rewrite.h"
#include "private/vemo_run.h"
#include "testkit.h"
#include "vlibc_error.h"
#include "vlibc_file.h"

using namespace vemo::test;

namespace {

// Follows symbolic links, as stat does. Where a test must look at the link or FIFO itself, it
// calls lstat directly.
struct stat StatOf(const std::string &path)
{
    // Zeroed because a failed stat is only an EXPECT and does not stop the caller. The caller then
    // compares its wanted values with zeros, not with whatever lay on the stack.
    struct stat st = {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st;
}

// The caller owns the map and must release it with VLIBCSzHashFree.
SzHash *HashOf(std::initializer_list<std::pair<const char *, const char *>> pairs)
{
    SzHash *hash = VLIBCSzHashAlloc(512);
    // The setter is handed the address of the pointer, so the pointer is returned only after the
    // last call.
    for (auto &[k, v] : pairs) VLIBCSzHashSetValue(&hash, k, v);
    return hash;
}

// One edit to run on any path. The sync test also builds a file name from name, so names must be
// unique and free of slashes.
struct Writer {
    const char *name;
    std::function<int(const char *)> run;
    // The result of run on a file that holds kFixture.
    int expected;
};

// Every writer that goes through the rewrite, on the fixture below.
const std::string kFixture = "# settings\nname=box\n[sec]\nkey=1\nline one\n";

// An entry added here must really change kFixture, return 1 for that and return -1 when the
// rewrite fails. The tests that loop over this list check all three.
std::vector<Writer> Writers()
{
    return {
        {"SetKeyValue", [](const char *f) { return VLIBCFileSetKeyValue(f, "name", "nas", nullptr); }, 1},
        {"SetKeys",
         [](const char *f) {
             // The map is made and freed inside the lambda because one Writer is run many times,
             // on different paths.
             SzHash *set = HashOf({{"name", "nas"}});
             int r = VLIBCFileSetKeys(f, set, nullptr, nullptr);
             VLIBCSzHashFree(set);
             return r;
         },
         1},
        {"RemoveKey", [](const char *f) { return VLIBCFileRemoveKey(f, "name"); }, 1},
        {"SetSection",
         [](const char *f) {
             SzHash *h = HashOf({{"key", "2"}});
             int r = VLIBCFileSetSection(f, "sec", nullptr, h, nullptr);
             VLIBCSzHashFree(h);
             return r;
         },
         1},
        {"RemoveSection", [](const char *f) { return VLIBCFileRemoveSection(f, "sec"); }, 1},
        {"SetSectionValue",
         [](const char *f) { return VLIBCFileSetSectionValue(f, "sec", "key", "3", "%s=%s\n") == 0 ? 1 : -1; }, 1},
        {"SetLine", [](const char *f) { return VLIBCFileSetLine(f, "line one", "line two", 0); }, 1},
        {"AddLine", [](const char *f) { return VLIBCFileAddLine(f, "line", "first", 0); }, 1},
    };
}

// The writers that append in place, and a reader.
std::vector<Writer> AppendersAndAReader()
{
    return {
        {"AddLineAppend", [](const char *f) { return VLIBCFileAddLine(f, nullptr, "last", FILE_INSERT_AFTER); }, 1},
        {"AddSection",
         [](const char *f) {
             SzHash *h = HashOf({{"k", "v"}});
             int r = VLIBCFileAddSection(f, "new", h, nullptr);
             VLIBCSzHashFree(h);
             return r;
         },
         1},
        {"GetKeyValue",
         [](const char *f) {
             char value[64] = "";
             return VLIBCFileGetKeyValue(f, "name", value, sizeof value, 0);
         },
         1},
    };
}

}  // namespace

TEST(FileRewrite, WritersKeepOwnerModeAndLeaveNoTemporary)
{
    // A file merely created as 0640 under this umask would end up 0600. Finding 0640 afterwards
    // shows that the mode was set explicitly.
    umask(077);
    for (const Writer &w : Writers()) {
        SCOPED_TRACE(w.name);
        RemoveTree("/etc/fixture");
        WriteFile("/etc/fixture/box.conf", kFixture);
        // Neither id is root's, so a replacement that root made and did not hand over would show
        // as 0:0.
        ASSERT_EQ(chown("/etc/fixture/box.conf", 1234, 5678), 0);
        ASSERT_EQ(chmod("/etc/fixture/box.conf", 0640), 0);
        // The old file still exists while its replacement is made, so the two cannot share an
        // inode number. A different number afterwards therefore means a new file took the name,
        // and an equal one means the old file was written in place.
        ino_t before = StatOf("/etc/fixture/box.conf").st_ino;

        EXPECT_EQ(w.run("/etc/fixture/box.conf"), w.expected);
        struct stat st = StatOf("/etc/fixture/box.conf");
        EXPECT_EQ(st.st_uid, 1234u);
        EXPECT_EQ(st.st_gid, 5678u);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_NE(st.st_ino, before) << "the file was not replaced by rename";
        EXPECT_NE(ReadFile("/etc/fixture/box.conf").value(), kFixture);
        // The folder was emptied for this round, so any second name in it would be a temporary
        // this writer left.
        EXPECT_EQ(ListDir("/etc/fixture"), std::vector<std::string>{"box.conf"});
    }
}

TEST(FileRewrite, WritersLeaveFileUnchangedWhenTheTemporaryCannotBeMade)
{
    // A read-only file system: the old file opens, the temporary cannot be made.
    MountTmpfs("/etc/ro");
    WriteFile("/etc/ro/box.conf", kFixture);
    // The fixture has to be written before this remount, since nothing can be created on the file
    // system afterwards.
    ASSERT_EQ(mount("none", "/etc/ro", nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << strerror(errno);
    for (const Writer &w : Writers()) {
        SCOPED_TRACE(w.name);
        // Cleared for each writer, or the code left by the one before would satisfy the check
        // below.
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(w.run("/etc/ro/box.conf"), -1);
        EXPECT_EQ(VLIBCErrorStateCode(), 0x0900);
        EXPECT_EQ(ReadFile("/etc/ro/box.conf").value(), kFixture);
        EXPECT_EQ(ListDir("/etc/ro"), std::vector<std::string>{"box.conf"});
    }
}

TEST(FileRewrite, FullDiskFailsWithWriteErrorAndKeepsOldFile)
{
    // The file is 40974 bytes, which fits into 65536 once, while the old file and its replacement
    // together need 81948.
    MountTmpfs("/etc/small", 64 * 1024);
    // Two copies of the file do not fit: the temporary's flush fails.
    std::string big = "pad=" + std::string(40 * 1024, 'x') + "\nname=box\n";
    WriteFile("/etc/small/box.conf", big);
    EXPECT_EQ(VLIBCFileSetKeyValue("/etc/small/box.conf", "name", "nas", nullptr), -1);
    // Differs from the 0x0900 of a temporary that cannot be made, so a caller can tell a failed
    // write from a failed open.
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0B00);
    EXPECT_EQ(ReadFile("/etc/small/box.conf").value(), big);
    EXPECT_EQ(ListDir("/etc/small"), std::vector<std::string>{"box.conf"});
}

TEST(FileRewrite, RenameFailureKeepsOldFileAndRemovesTemporary)
{
    // A file that is a mount point cannot be renamed over (EBUSY).
    WriteFile("/etc/busy/box.conf", kFixture);
    WriteFile("/tmp/other.conf", kFixture);
    // From here on the path reaches the file mounted over it. The read below therefore checks the
    // content of /tmp/other.conf, seen through the mount.
    ASSERT_EQ(mount("/tmp/other.conf", "/etc/busy/box.conf", nullptr, MS_BIND, nullptr), 0) << strerror(errno);
    EXPECT_EQ(VLIBCFileSetKeyValue("/etc/busy/box.conf", "name", "nas", nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x2800);
    EXPECT_EQ(ReadFile("/etc/busy/box.conf").value(), kFixture);
    // The rename comes last, so a complete temporary existed when it failed and had to be removed.
    EXPECT_EQ(ListDir("/etc/busy"), std::vector<std::string>{"box.conf"});
}

TEST(FileRewrite, OpenFailuresOtherThanMissingFileDoNotCreate)
{
    // A symbolic link loop (ELOOP) and a path below a regular file (ENOTDIR)
    // must not be replaced or created.
    ASSERT_EQ(symlink("/etc/loop.conf", "/etc/loop.conf"), 0);
    WriteFile("/etc/plain", "x\n");
    // Nor is a FIFO opened so that it blocks.
    ASSERT_EQ(mkfifo("/etc/fifo.conf", 0600), 0);
    for (const char *path : {"/etc/loop.conf", "/etc/plain/box.conf", "/etc/fifo.conf"}) {
        SCOPED_TRACE(path);
        // The lambdas hold path by reference, so the list is built anew inside the loop for each
        // path. It mixes calls that set, add and delete, because all of them must refuse these
        // paths in the same way.
        std::vector<std::pair<const char *, std::function<int()>>> calls = {
            {"SetKeyValue", [&] { return VLIBCFileSetKeyValue(path, "a", "1", nullptr); }},
            {"SetKeys",
             [&] {
                 SzHash *set = HashOf({{"a", "1"}});
                 int r = VLIBCFileSetKeys(path, set, nullptr, nullptr);
                 VLIBCSzHashFree(set);
                 return r;
             }},
            {"SetLine", [&] { return VLIBCFileSetLine(path, "a", "a=1", 0); }},
            {"AddLine", [&] { return VLIBCFileAddLine(path, nullptr, "a=1", 0); }},
            {"AddLineAppend", [&] { return VLIBCFileAddLine(path, nullptr, "a=1", FILE_INSERT_AFTER); }},
            {"RemoveKey", [&] { return VLIBCFileRemoveKey(path, "a"); }},
            {"SetLineDelete", [&] { return VLIBCFileSetLine(path, "a", nullptr, 0); }},
        };
        for (auto &[name, call] : calls) {
            // Each call must set the code itself; without the reset the first failure would cover
            // for the rest.
            VLIBCErrorStateSetCode(0);
            EXPECT_EQ(call(), -1) << name;
            EXPECT_EQ(VLIBCErrorStateCode(), 0x0900) << name;
        }
    }
    struct stat st;
    // stat would follow the link into the loop and fail with ELOOP, so lstat is needed to see that
    // the link is still there.
    ASSERT_EQ(lstat("/etc/loop.conf", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(lstat("/etc/fifo.conf", &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(ReadFile("/etc/plain").value(), "x\n");

    // A directory opens for reading but is no file to rewrite.
    MakeDirs("/etc/adir");
    EXPECT_EQ(VLIBCFileSetKeyValue("/etc/adir", "a", "1", nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0900);
    EXPECT_EQ(VLIBCFileRemoveSection("/etc/adir", "s"), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0900);
}

TEST(FileRewrite, InAFolderOthersMayWriteWhatTheyPlantedIsNeitherReadNorWrittenThrough)
{
    // /tmp stands for the folder that others may write. The same name is used for all rounds, so
    // each round clears it first.
    const std::string path = "/tmp/box.conf";
    std::vector<Writer> writers = Writers(), more = AppendersAndAReader();
    writers.insert(writers.end(), more.begin(), more.end());
    for (const Writer &w : writers) {
        // What the writer does where nothing has the name ...
        RemoveTree(path);
        VLIBCErrorStateSetCode(0);
        // This run is the yardstick: its result, its error code and the file it leaves are what
        // every planted round below is compared with. A planted file must count as no file at all.
        const int missing = w.run(path.c_str());
        const int missingCode = VLIBCErrorStateCode();
        // Empty for a writer that makes no file where there is none. The planted rounds then
        // compare only the result and the code, and look at the victim and the dangling target.
        const std::optional<std::string> made = ReadFile(path);
        for (const Plant &plant : Plants()) {
            SCOPED_TRACE(std::string(plant.what) + " / " + w.name);
            RemoveTree(path);
            WriteFile("/tmp/victim", "root:secret\n", 0644);
            // The planted text contains the whole fixture, so a writer that read it would find its
            // key, section or line and succeed on it. The extra planted=1 line would show in a
            // file made from that text.
            ASSERT_TRUE(plant.make(path, "/tmp/victim", "planted=1\n" + kFixture));
            // ... it does where another user put something there.
            VLIBCErrorStateSetCode(0);
            EXPECT_EQ(w.run(path.c_str()), missing);
            EXPECT_EQ(VLIBCErrorStateCode(), missingCode);
            if (made) {
                EXPECT_EQ(ReadFile(path), made);
                struct stat st;
                ASSERT_EQ(lstat(path.c_str(), &st), 0);
                // The planted name must have been replaced by a plain file of root's with no
                // second link, and with no write bit for group or others: 0644 & 022 is 0, while
                // 0666 & 022 is not.
                EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_uid == 0 && st.st_nlink == 1 && !(st.st_mode & 022));
            }
            EXPECT_EQ(ReadFile("/tmp/victim").value_or(""), "root:secret\n");
            // A write through a link to a missing file would create that file, which the check of
            // the victim could not notice.
            EXPECT_FALSE(Exists(DanglingTarget(path)));
        }
    }

    // A file made there is the effective user's, whatever the real one.
    RemoveTree(path);
    // Done in a child because the changed real user id would otherwise stay with the test program.
    // Exit status 2 means that the ids could not be set, 1 that the writer failed.
    int st = RunInChild([&] {
        // Only the real id changes; the effective and saved ids stay root. That is the state of a
        // set-user-id program started by another user.
        if (setresuid(kOtherUid, 0, 0) != 0) return 2;
        SzHash *set = HashOf({{"a", "1"}});
        int r = VLIBCFileSetKeys(path.c_str(), set, nullptr, nullptr);
        VLIBCSzHashFree(set);
        return r == 1 ? 0 : 1;
    });
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0);
    EXPECT_EQ(StatOf(path).st_uid, 0u);
    EXPECT_EQ(StatOf(path).st_mode & 07777, 0644u);
    // Outside such folders the real ids still own what SetKeys makes.
    RemoveTree("/etc/keys.conf");
    // The same ids and the same call as above, with only the folder changed, so the different
    // owner comes from the folder alone.
    st = RunInChild([&] {
        if (setresuid(kOtherUid, 0, 0) != 0) return 2;
        SzHash *set = HashOf({{"a", "1"}});
        int r = VLIBCFileSetKeys("/etc/keys.conf", set, nullptr, nullptr);
        VLIBCSzHashFree(set);
        return r == 1 ? 0 : 1;
    });
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0);
    EXPECT_EQ(StatOf("/etc/keys.conf").st_uid, kOtherUid);

    // Root's own file there is rewritten as anywhere else.
    WriteFile(path, kFixture, 0600);
    EXPECT_EQ(VLIBCFileSetKeyValue(path.c_str(), "name", "nas", nullptr), 1);
    EXPECT_EQ(ReadFile(path).value(), "# settings\nname=nas\n[sec]\nkey=1\nline one\n");
    // The old file's 0600 is kept, unlike the 0644 of a file newly made here.
    EXPECT_EQ(StatOf(path).st_mode & 07777, 0600u);
}

TEST(FileRewrite, TemporariesOfWritersThatAreGoneAreRemovedByTheNextWriter)
{
    // What a killed writer leaves, what a writer at work holds, and names
    // that only look alike.
    WriteFile("/etc/fix/box.conf", kFixture);
    // The suffix after .vemotmp. has six characters and nobody holds a lock on the file, so the
    // next writer of box.conf may remove it.
    WriteFile("/etc/fix/box.conf.vemotmp.Ab12Cd", "left by a killed writer\n", 0600);
    WriteFile("/etc/fix/box.conf.vemotmp.Busy01", "being written\n", 0600);
    // Seven characters after the last dot, one more than a temporary has, so the name must not
    // match.
    WriteFile("/etc/fix/box.conf.vemotmp.longer1", "not a temporary\n");
    WriteFile("/etc/fix/box.conf.backup", "not a temporary\n");
    WriteFile("/etc/fix/other.conf.vemotmp.Ef34Gh", "another file's\n", 0600);
    // flock works on a descriptor opened for reading. The lock belongs to this open file, so a
    // second open of the same name conflicts with it even within one process, and no helper
    // process is needed.
    int busy = open("/etc/fix/box.conf.vemotmp.Busy01", O_RDONLY);
    ASSERT_GE(busy, 0);
    ASSERT_EQ(flock(busy, LOCK_EX), 0);
    EXPECT_EQ(VLIBCFileSetKeyValue("/etc/fix/box.conf", "name", "nas", nullptr), 1);
    // Only the Ab12Cd file is gone. The locked one, the two lookalikes and the temporary of
    // other.conf remain.
    EXPECT_EQ(ListDir("/etc/fix"), (std::vector<std::string>{"box.conf", "box.conf.backup", "box.conf.vemotmp.Busy01",
                                                             "box.conf.vemotmp.longer1", "other.conf.vemotmp.Ef34Gh"}));
    // Closing gives up the lock, so it has to wait until the writer has run and the folder has
    // been listed.
    close(busy);

    // In /tmp only root's own file with one link is taken for one.
    WriteFile("/tmp/victim", "root:secret\n", 0600);
    WriteFile("/tmp/box.conf", kFixture, 0600);
    WriteFile("/tmp/box.conf.vemotmp.Root01", "left by a killed writer\n", 0600);
    for (const Plant &plant : Plants()) {
        SCOPED_TRACE(plant.what);
        // The letters Pl, a one-digit index and xxx make six characters, as in Pl0xxx, so the name
        // looks like a temporary. From the eleventh plant on it would have seven and be passed
        // over for its length alone. The index also relies on Plants() handing out the same
        // container on each call.
        const std::string name = "/tmp/box.conf.vemotmp.Pl" + std::to_string(&plant - Plants().data()) + "xxx";
        ASSERT_TRUE(plant.make(name, "/tmp/victim", "planted\n"));
    }
    // Counted after planting, and as a number, so that other names in /tmp do not matter.
    const size_t before = ListDir("/tmp").size();
    EXPECT_EQ(VLIBCFileSetKeyValue("/tmp/box.conf", "name", "nas", nullptr), 1);
    EXPECT_FALSE(Exists("/tmp/box.conf.vemotmp.Root01"));
    // The one name less is Root01: the rewrite puts a file in the place of box.conf and adds no
    // name.
    EXPECT_EQ(ListDir("/tmp").size(), before - 1) << "a planted name was removed";
    EXPECT_EQ(ReadFile("/tmp/victim").value(), "root:secret\n");

    // Writers killed at random points: the next writer leaves none.
    const std::string big = std::string(256 * 1024, 'x');
    // The quarter megabyte of padding makes each rewrite long enough for a kill to land in the
    // middle of it.
    WriteFile("/etc/kill/box.conf", "pad=" + big + "\nname=box\n");
    // Seeded by process id, so the kill points differ from run to run.
    srand(static_cast<unsigned>(getpid()));
    int left = 0;
    for (int i = 0; i < 40; i++) {
        // Empties the stdio buffers before the fork, so the child does not start with a copy of
        // pending output.
        fflush(nullptr);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child never leaves this loop by itself. SIGKILL ends it and cannot be caught, so
            // no cleanup of its own can run.
            for (int n = 0;; n++)
                VLIBCFileSetKeyValue("/etc/kill/box.conf", "name", std::to_string(n).c_str(), nullptr);
        }
        // Waits 0 to 3999 microseconds, which may end the child before its first rewrite or during
        // a later one.
        usleep(static_cast<useconds_t>(rand() % 4000));
        kill(pid, SIGKILL);
        // Once the child is reaped its descriptors are closed and its locks are gone. Listing the
        // folder sooner could catch it still at work.
        waitpid(pid, nullptr, 0);
        // Adds 1 for a round that ends with more than the one file in the folder. The sum depends
        // on timing, so it is only printed with a failure and never checked.
        left += ListDir("/etc/kill").size() > 1;
    }
    EXPECT_EQ(VLIBCFileSetKeyValue("/etc/kill/box.conf", "name", "last", nullptr), 1);
    EXPECT_EQ(ListDir("/etc/kill"), std::vector<std::string>{"box.conf"}) << left << " kills left a temporary";
    char value[16] = "";
    // The value is read back to show that, after all the kills, the file is still whole enough to
    // find a key behind the long first line.
    EXPECT_GT(VLIBCFileGetKeyValue("/etc/kill/box.conf", "name", value, sizeof value, 0), 0);
    EXPECT_STREQ(value, "last");
}

TEST(FileRewrite, LinesOfAnyLengthSurvive)
{
    // 200009 bytes with its newline. The same line stands before and after the edited key, so both
    // the copy up to the edit and the copy of the rest must cope with it.
    std::string longline = "comment " + std::string(200000, 'c') + "\n";
    std::string longvalue(70000, 'v');
    WriteFile("/etc/long.conf", longline + "big=" + longvalue + "\nname=box\n" + longline);
    EXPECT_EQ(VLIBCFileSetKeyValue("/etc/long.conf", "name", "nas", nullptr), 1);
    EXPECT_EQ(ReadFile("/etc/long.conf").value(), longline + "big=" + longvalue + "\nname=nas\n" + longline);
    // One byte more than the value, for the terminating null.
    std::string buf(longvalue.size() + 1, '\0');
    // The result is 70001 for a value of 70000 characters, one more than its length.
    EXPECT_EQ(VLIBCFileGetKeyValue("/etc/long.conf", "big", buf.data(), buf.size(), 0),
              static_cast<int>(longvalue.size() + 1));
    // Going through c_str() stops at the null, so the spare last byte of buf does not take part in
    // the comparison.
    EXPECT_EQ(std::string(buf.c_str()), longvalue);
    // Works on the output of the call before: the line name=nas begins with the given text and is
    // replaced whole by name=x.
    EXPECT_EQ(VLIBCFileSetLine("/etc/long.conf", "name=", "name=x", 0), 1);
    // With flags 0 the new line goes in front of the matching one, so "before" lands just above
    // name=x.
    EXPECT_EQ(VLIBCFileAddLine("/etc/long.conf", "name=", "before", 0), 1);
    EXPECT_EQ(ReadFile("/etc/long.conf").value(), longline + "big=" + longvalue + "\nbefore\nname=x\n" + longline);
}

TEST(FileRewrite, SharedRoutine)
{
    // Commit, discard and failure of an editor; the content form; creation.
    WriteFile("/etc/r/a.conf", "one\ntwo\n");
    ASSERT_EQ(chmod("/etc/r/a.conf", 0600), 0);
    int ret = vemo::RewriteFile("/etc/r/a.conf", [](vemo::RewriteStreams &s) {
        // Each line is put in front of those already read: all is "one\n", then "two\none\n".
        // Nothing here adds a newline, so ReadLine must leave it on the line.
        std::string line, all;
        while (s.ReadLine(line)) all = line + all;
        return s.Write(all) ? vemo::REWRITE_COMMIT : vemo::REWRITE_FAIL;
    });
    EXPECT_EQ(ret, 1);
    EXPECT_EQ(ReadFile("/etc/r/a.conf").value(), "two\none\n");
    EXPECT_EQ(StatOf("/etc/r/a.conf").st_mode & 07777, 0600u);

    // Both verdicts drop what was written and come back as the routine's own result, so a caller
    // can tell "nothing to do" from "failed".
    for (int verdict : {vemo::REWRITE_DISCARD, vemo::REWRITE_FAIL}) {
        // An unchanged inode number shows more than unchanged content: the file was not replaced
        // by an equal copy either.
        ino_t ino = StatOf("/etc/r/a.conf").st_ino;
        EXPECT_EQ(vemo::RewriteFile("/etc/r/a.conf",
                                    [verdict](vemo::RewriteStreams &s) {
                                        // Something is written first, so there is a temporary with
                                        // content to throw away.
                                        s.Write("garbage\n");
                                        return verdict;
                                    }),
                  verdict);
        EXPECT_EQ(ReadFile("/etc/r/a.conf").value(), "two\none\n");
        EXPECT_EQ(StatOf("/etc/r/a.conf").st_ino, ino);
        EXPECT_EQ(ListDir("/etc/r"), std::vector<std::string>{"a.conf"});
    }

    EXPECT_EQ(vemo::RewriteFileContent("/etc/r/a.conf", "new\n"), 1);
    EXPECT_EQ(ReadFile("/etc/r/a.conf").value(), "new\n");
    EXPECT_EQ(StatOf("/etc/r/a.conf").st_mode & 07777, 0600u);

    // Missing files: refused unless creation is asked for.
    EXPECT_EQ(vemo::RewriteFileContent("/etc/r/b.conf", "b\n"), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0900);
    EXPECT_FALSE(Exists("/etc/r/b.conf"));
    // Takes write from the group and everything from others, so the file created below must come
    // out as 0640. There is no old file here whose mode could be taken over.
    umask(027);
    vemo::RewriteOptions create;
    create.create_missing = true;
    EXPECT_EQ(vemo::RewriteFileContent("/etc/r/b.conf", "b\n", create), 1);
    EXPECT_EQ(ReadFile("/etc/r/b.conf").value(), "b\n");
    EXPECT_EQ(StatOf("/etc/r/b.conf").st_mode & 07777, 0640u);
    EXPECT_EQ(ListDir("/etc/r"), (std::vector<std::string>{"a.conf", "b.conf"}));
}

// A writer that records the status of what it wrote (a database stamped
// with its source file) gets the status of the file now at the name, the
// times the rename gave it included.
TEST(FileRewrite, ThePlacedStatusIsThatOfTheFileNowAtTheName)
{
    WriteFile("/etc/r/p.conf", "old\n");
    // known says whether the routine can report the placed status for this kind of temporary.
    struct Case {
        const char *what;
        const char *temp_path;
        bool known;
    } cases[] = {
        {"a temporary of its own name", nullptr, true},
        {"a temporary of a fixed name", "/etc/r/p.conf.fixed", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        vemo::RewriteOptions options;
        options.temp_path = c.temp_path;
        struct stat placed;
        // Filled with a pattern so that the zero inode expected for the fixed name must have been
        // written by the routine and cannot be left from initialization.
        memset(&placed, 0xA5, sizeof placed);
        options.placed = &placed;
        ASSERT_EQ(vemo::RewriteFileContent("/etc/r/p.conf", std::string(70000, 'x') + "\n", options), 1);
        const struct stat now = StatOf("/etc/r/p.conf");
        if (!c.known) {
            // An inode number of 0 is how the caller learns that the status is not known. The
            // other fields are not compared in this case.
            EXPECT_EQ(placed.st_ino, 0u);
            continue;
        }
        EXPECT_EQ(placed.st_dev, now.st_dev);
        EXPECT_EQ(placed.st_ino, now.st_ino);
        EXPECT_EQ(placed.st_size, now.st_size);
        EXPECT_EQ(placed.st_mode, now.st_mode);
        EXPECT_EQ(placed.st_mtim.tv_sec, now.st_mtim.tv_sec);
        EXPECT_EQ(placed.st_mtim.tv_nsec, now.st_mtim.tv_nsec);
        // A rename may change the ctime while the mtime stays, so a status taken before the rename
        // could pass the checks above and fail here.
        EXPECT_EQ(placed.st_ctim.tv_sec, now.st_ctim.tv_sec);
        EXPECT_EQ(placed.st_ctim.tv_nsec, now.st_ctim.tv_nsec);
    }
    EXPECT_EQ(ListDir("/etc/r"), std::vector<std::string>{"p.conf"});
}

TEST(FileRewrite, ModeAndOwnerOptionsOverrideTheOldFile)
{
    // The old file is 1234:5678 0640 (or missing); each option replaces
    // only its own part. In /tmp the mode still loses others' write.
    struct Case {
        const char *path;
        // Whether the file exists before the call; if not, create_missing lets the routine make
        // it.
        bool old;
        // The value -1 in mode, owner or group leaves that part alone: it comes from the old file,
        // or from the usual creation when there is none. The fifth row asks for owner 77 and no
        // group, and gets 77:0.
        mode_t mode;
        uid_t owner;
        gid_t group;
        mode_t wantMode;
        uid_t wantUid;
        gid_t wantGid;
    } cases[] = {
        {"/etc/o/a.conf", true, 0604, (uid_t)-1, (gid_t)-1, 0604, 1234, 5678},
        {"/etc/o/a.conf", true, (mode_t)-1, 0, (gid_t)-1, 0640, 0, 5678},
        {"/etc/o/a.conf", true, (mode_t)-1, (uid_t)-1, 42, 0640, 1234, 42},
        {"/etc/o/a.conf", true, 0666, 0, 0, 0666, 0, 0},
        {"/etc/o/a.conf", false, 0604, 77, (gid_t)-1, 0604, 77, 0},
        {"/tmp/o.conf", false, 0666, (uid_t)-1, (gid_t)-1, 0644, 0, 0},
        {"/tmp/o.conf", false, 0600, 0, 99, 0600, 0, 99},
    };
    // The umask does not cut a mode that is asked for: 0666 stays 0666 in /etc/o. In /tmp it
    // becomes 0644 because write for group and others is taken off there.
    umask(022);
    for (const Case &c : cases) {
        // The mode is printed in decimal, so 0604 appears as 388.
        SCOPED_TRACE(std::string(c.path) + (c.old ? " old" : " new") + " mode " + std::to_string(c.mode));
        RemoveTree("/etc/o");
        RemoveTree("/tmp/o.conf");
        MakeDirs("/etc/o");
        if (c.old) {
            WriteFile(c.path, "old\n", 0640);
            // Both ids differ from those of the test process, so a part that no option names can
            // be seen to come from the old file.
            ASSERT_EQ(chown(c.path, 1234, 5678), 0);
        }
        vemo::RewriteOptions options;
        options.create_missing = true;
        options.mode = c.mode;
        options.owner = c.owner;
        options.group = c.group;
        ASSERT_EQ(vemo::RewriteFileContent(c.path, "new\n", options), 1);
        struct stat st = StatOf(c.path);
        EXPECT_EQ(st.st_mode & 07777, c.wantMode);
        EXPECT_EQ(st.st_uid, c.wantUid);
        EXPECT_EQ(st.st_gid, c.wantGid);
        EXPECT_EQ(ReadFile(c.path).value_or("(none)"), "new\n");
    }
}

// A power cut keeps only what was synced: each writer syncs its temporary
// file before the rename puts it in place, and the folder after it, so the
// rename itself lasts. The writers run in this program again under strace
// (the environment variable tells that run to write and stop); strace names
// each descriptor's file by its path, which in the sandbox may carry a
// prefix.
TEST(FileRewrite, WritersSyncTheFileBeforeTheRenameAndTheFolderAfterIt)
{
    // This branch is the traced run. It must return before TraceSelf below, or each run would
    // start another.
    if (getenv("VEMO_REWRITE_TRACED")) {
        for (const Writer &w : Writers()) {
            // A file for each writer, so that its rename and syncs can be picked out of the one
            // trace they share.
            const std::string file = std::string("/etc/fixture/") + w.name + ".conf";
            WriteFile(file, kFixture);
            w.run(file.c_str());
        }
        return;
    }
    RemoveTree("/etc/fixture");
    // Makes the folder before the traced run begins.
    WriteFile("/etc/fixture/.keep", "");
    std::string why;
    // The first argument names this very test and the second the variable read above, so renaming
    // either one means changing both places.
    const std::string text =
        TraceSelf("FileRewrite.WritersSyncTheFileBeforeTheRenameAndTheFolderAfterIt", "VEMO_REWRITE_TRACED", &why);
    // An empty trace would prove nothing about the order, so the test stops here and prints the
    // reason.
    ASSERT_FALSE(text.empty()) << why;
    for (const Writer &w : Writers()) {
        SCOPED_TRACE(w.name);
        const std::string file = std::string("/etc/fixture/") + w.name + ".conf";
        EXPECT_TRUE(RenameSynced(text, file, "/etc/fixture", &why)) << why << "\n" << text;
    }
}
