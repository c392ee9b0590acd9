// The file-index client: capability flags, the index paths of a share, the
// change-queue lines, requests to the daemon, the space check and switching
// indexing on and off with the real sqlite3.
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "index_fixture.h"
#include "testkit.h"
#include "vemo_index.h"
#include "vemo_share.h"
#include "vlibc_error.h"

using namespace vemo::test;
using index_test::FakeFindexDaemon;

// Checks the file-index client from both ends: the tests call its functions and then look at what
// is left in the queue file, the database and the requests a fake daemon received. Box lays out a
// small system of four shares, which most tests build on. Switching a share on creates its
// database, queues a re-index line and notifies the daemon, while single changes go to the queue
// alone. VEMOIndexFindexAdd hands back no result here, so its refusals are seen through the VLIBC
// error code, which is therefore reset before such a call.
static ::testing::Environment *const g_shipped_config =
    ::testing::AddGlobalTestEnvironment(new vemo::test::ShippedConfigEnvironment);

namespace {

// A share's index files lie in the @eaDir folder of its volume, under the name of the share, and
// not inside the share itself.
const char kDocsQueue[] = "/volume1/@eaDir/docs/VEMO@file_index_queue";
const char kDocsDb[] = "/volume1/@eaDir/docs/VEMO@.fileindexdb";
const char kPhotoQueue[] = "/volume1/@eaDir/photo/VEMO@file_index_queue";

// docs and photo are file-indexed, plain is not, usb lies on a USB disk.
void Box(const std::string &info = "supportfileindex=\"yes\"\n")
{
    using shares_test::Section;
    // The usb share has the same fileindex=yes as docs, so a refusal for it comes from its volume
    // and not from a missing setting.
    index_test::Box(info, Section("docs", "/volume1/docs", "\tfileindex=yes\n") + Section("plain", "/volume1/plain") +
                              Section("photo", "/volume1/photo", "\tfileindex=yes\n") +
                              Section("usb", "/volumeUSB1/usbshare1", "\tfileindex=yes\n"));
    for (const char *dir : {"/volume1/docs/sub", "/volume1/docs/#recycle", "/volume1/plain", "/volume1/photo",
                            "/volume1/@eaDir/docs", "/volume1/@eaDir/photo", "/volumeUSB1/usbshare1"})
        MakeDirs(dir);
}

std::string Queue(const char *path = kDocsQueue) { return ReadFile(path).value_or("<none>"); }

std::string Sqlite(const std::string &db, const std::string &sql)
{
    // Error output is merged in, so a message from sqlite3 makes the comparison fail visibly. The
    // SQL stands in double quotes for the shell, so strings inside it need single quotes.
    return ShellOutput("/usr/bin/sqlite3 " + db + " \"" + sql + "\" 2>&1");
}

}  // namespace

TEST(IndexSupport, FlagsAreReadOnceFromTheDefaults)
{
    // The values cover the edge cases: "YES" counts in upper case, a long text that merely begins
    // with "yes" does not count, and supportmediaservice is left out altogether.
    WriteFile("/etc.defaults/vemoinfo.conf",
              "supportphoto=\"no\"\nsupportvideohall=\"YES\"\nsupportfileindex=\"yes\"\n"
              "supportphotopersonal=\"yes-and-more-than-16-bytes\"\n");
    EXPECT_EQ(IndexSupportLoad(), 1);
    EXPECT_EQ(IndexSupportPhoto(), 0);
    EXPECT_EQ(IndexSupportMediaService(), 0);
    EXPECT_EQ(IndexSupportVideoHall(), 1);
    EXPECT_EQ(IndexSupportPhotoPersonal(), 0);
    EXPECT_EQ(IndexSupportFileIndex(), 1);
    // Media is on although photo and the media service are off: video hall alone is enough. The
    // next test shows the same for photo alone.
    EXPECT_EQ(IndexSupportMedia(), 1);
    // Cached for the life of the process.
    WriteFile("/etc.defaults/vemoinfo.conf", "");
    // The file is empty by now, so a second read would give 0 here.
    EXPECT_EQ(IndexSupportVideoHall(), 1);
    EXPECT_EQ(IndexSupportFileIndex(), 1);
}

TEST(IndexSupport, WithoutFileIndexEveryOperationFails)
{
    // File indexing is missing from the settings while photo is on. The outcome depends on flags
    // that were not already cached with another configuration.
    Box("supportphoto=\"yes\"\n");
    FakeFindexDaemon daemon(0);
    // Some media support is present and the flags do load, so the failures below are due to file
    // indexing alone.
    EXPECT_EQ(IndexSupportMedia(), 1);
    EXPECT_EQ(IndexSupportLoad(), 1);
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VEMOIndexFindexNotify("docs", VEMO_FINDEX_OP_START), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_INDEX_UNAVAILABLE);
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VEMOShareFindexSet(1, "docs"), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_INDEX_UNAVAILABLE);
    VLIBCErrorStateSetCode(0);
    VEMOIndexFindexAdd("/volume1/docs/a", nullptr, VEMO_FINDEX_ADD);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_INDEX_UNAVAILABLE);
    // The refusal comes before any side effect: no request was sent, and neither a database nor a
    // queue was created.
    EXPECT_TRUE(daemon.Requests().empty());
    EXPECT_FALSE(Exists(kDocsDb));
    EXPECT_FALSE(Exists(kDocsQueue));
}

TEST(FindexPaths, DatabaseAndQueueOfAShare)
{
    Box();
    char buf[4096];
    const std::string db = kDocsDb;
    // The result is the length of the path without its NUL, as with snprintf.
    EXPECT_EQ(VEMOShareFindexDBPathGet("docs", buf, sizeof buf), static_cast<int>(db.size()));
    EXPECT_EQ(buf, db);
    const std::string queue = kDocsQueue;
    // The share is found in any case, but the path carries the name as it is configured, "docs".
    EXPECT_EQ(VEMOShareFindexQueuePathGet("DOCS", buf, sizeof buf), static_cast<int>(queue.size()));
    EXPECT_EQ(buf, queue);

    // The path has 38 characters. With room for 20 the call fails and does not hand out a
    // shortened path, which could name some other file.
    EXPECT_EQ(VEMOShareFindexDBPathGet("docs", buf, 20), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_NAME_TOO_LONG);
    EXPECT_EQ(VEMOShareFindexQueuePathGet("nosuch", buf, sizeof buf), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_SHARE_NOT_FOUND);

    SyslogCapture log;
    EXPECT_EQ(VEMOShareFindexDBPathGet(nullptr, buf, sizeof buf), -1);
    EXPECT_EQ(VEMOShareFindexDBPathGet("docs", nullptr, sizeof buf), -1);
    EXPECT_EQ(VEMOShareFindexQueuePathGet("docs", nullptr, sizeof buf), -1);
    EXPECT_EQ(VEMOShareFindexQueuePathGet("docs", buf, 0), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    // The log shows the checked condition as the preprocessor expanded it, with NULL as ((void
    // *)0). The messages therefore contain the parameter names, and renaming a parameter changes
    // the text expected here.
    EXPECT_TRUE(log.Contains("Invaild Argument (((void *)0) != szName)=[0]"));
    EXPECT_TRUE(log.Contains("Invaild Argument (((void *)0) != szOutDBPath)=[0]"));
    EXPECT_TRUE(log.Contains("Invaild Argument (((void *)0) != szOutQuenePath)=[0]"));
    EXPECT_TRUE(log.Contains("Invaild Argument (cbOutLen > 0)=[0]"));
}

TEST(FindexQueue, LinesOfEachChange)
{
    Box();
    // These two files must exist because a path is resolved only if it can be followed: "sub/../x"
    // becomes "x", while "gone/../y" is queued as written.
    WriteFile("/volume1/docs/x", "");
    WriteFile("/volume1/docs/sub/b", "");
    // With code 4, path is the new name and path2 the old one, so y and x give "N:y:x". The
    // recycle folder counts as outside the index: a move into it is queued as a removal,
    // "D:a.txt", and a move out of it as an addition, "A:a.txt". Unknown codes such as 0, 7 and 9
    // leave an empty queue, not a missing one.
    struct Case {
        const char *path;
        const char *path2;
        int code;
        const char *docs;   // what the docs queue holds afterwards
        const char *photo;  // and the photo queue
    } cases[] = {
        {"/volume1/docs/a.txt", nullptr, 1, "a:a.txt\n", "<none>"},
        {"/volume1/docs/a.txt", nullptr, 2, "d:a.txt\n", "<none>"},
        {"/volume1/docs/dir", nullptr, 3, "A:dir\n", "<none>"},
        {"/volume1/docs/a.txt", nullptr, 5, "U:a.txt\n", "<none>"},
        {"/volume1/docs/a.txt", nullptr, 6, "D:a.txt\n", "<none>"},
        {"/volume1/docs/y", "/volume1/docs/x", 4, "N:y:x\n", "<none>"},
        {"/volume1/docs/#recycle/a.txt", "/volume1/docs/a.txt", 4, "D:a.txt\n", "<none>"},
        {"/volume1/docs/a.txt", "/volume1/docs/#recycle/a.txt", 4, "A:a.txt\n", "<none>"},
        {"/volume1/docs/#recycled/a", nullptr, 1, "a:#recycled/a\n", "<none>"},
        {"/volume1/docs/sub/../x", nullptr, 1, "a:x\n", "<none>"},
        {"/volume1/docs/gone/../y", nullptr, 1, "a:gone/../y\n", "<none>"},
        {"/volume1/docs/a:b", nullptr, 1, "a:a:b\n", "<none>"},
        {"/volume1/docs", nullptr, 8, "R:\n", "<none>"},
        {"/volume1/docs/a", nullptr, 7, "", "<none>"},
        {"/volume1/docs/a", nullptr, 9, "", "<none>"},
        {"/volume1/docs/a", nullptr, 0, "", "<none>"},
        // Across shares: gone from one, new in the other.
        {"/volume1/photo/x", "/volume1/docs/x", 4, "D:x\n", "A:x\n"},
        {"/volume1/photo/x", "/volume1/plain/x", 4, "<none>", "A:x\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.code));
        // Both queues are removed before each case, since lines are appended and an earlier case
        // would show up in the next.
        unlink(kDocsQueue);
        unlink(kPhotoQueue);
        VEMOIndexFindexAdd(c.path, c.path2, c.code);
        EXPECT_EQ(Queue(), c.docs);
        // The second queue is checked in every case, so that a line put into the wrong share's
        // queue is noticed.
        EXPECT_EQ(Queue(kPhotoQueue), c.photo);
    }

    // Lines are appended; a new queue gets mode 0777 less the umask.
    unlink(kDocsQueue);
    // The umask is set for this one call, because the expected mode depends on it: 0777 without
    // 022 is 0755.
    const mode_t old = umask(022);
    VEMOIndexFindexAdd("/volume1/docs/a", nullptr, 1);
    umask(old);
    VEMOIndexFindexAdd("/volume1/docs/b", nullptr, 2);
    EXPECT_EQ(Queue(), "a:a\nd:b\n");
    struct stat st;
    ASSERT_EQ(stat(kDocsQueue, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);

    // Relative paths are taken from the current directory.
    unlink(kDocsQueue);
    // One of the two relative paths exists and the other does not. Both must come out relative to
    // the share, so a path that cannot be resolved still gets the current directory put in front.
    ASSERT_EQ(chdir("/volume1/docs"), 0);
    VEMOIndexFindexAdd("./sub/b", nullptr, 1);
    VEMOIndexFindexAdd("sub/c", nullptr, 2);
    EXPECT_EQ(Queue(), "a:sub/b\nd:sub/c\n");
}

TEST(FindexQueue, PathsNeverQueued)
{
    Box();
    // The two error codes separate the reasons: VLIBERR_BAD_PARAMETER for a path that cannot be
    // queued, VLIBERR_INDEX_DISABLED for a share without indexing. A move is judged by its new
    // path: from plain into photo it is queued, as the test above shows, but from docs into plain
    // it ends with VLIBERR_INDEX_DISABLED.
    struct Case {
        const char *path;
        const char *path2;
        int code;
        int error;
    } cases[] = {
        {"/volume1/docs/@eaDir/a", nullptr, 1, VLIBERR_BAD_PARAMETER},
        {"/volume1/docs/.DS_Store", nullptr, 1, VLIBERR_BAD_PARAMETER},
        {"/volume1/docs/x/.DS_Store", nullptr, 2, VLIBERR_BAD_PARAMETER},
        {"/volume1/docs/VEMO@file_index_queue", nullptr, 1, VLIBERR_BAD_PARAMETER},
        {"/volume1/docs/VEMO@.fileindexdb", nullptr, 1, VLIBERR_BAD_PARAMETER},
        {"/volume1/docs/a/.VEMOPPSDB", nullptr, 1, VLIBERR_BAD_PARAMETER},
        {"/volumeUSB1/usbshare1/a", nullptr, 1, VLIBERR_BAD_PARAMETER},
        {"/volume1/", nullptr, 1, VLIBERR_BAD_PARAMETER},
        {"/volume12/", nullptr, 1, VLIBERR_BAD_PARAMETER},
        {"/volume/docs/a", nullptr, 1, VLIBERR_BAD_PARAMETER},
        {"/tmp/docs/a", nullptr, 1, VLIBERR_BAD_PARAMETER},
        // A line break would cut the line or add one of the path's choosing.
        {"/volume1/docs/a\nR:", nullptr, 1, VLIBERR_BAD_PARAMETER},
        {"/volume1/docs/a\rb", nullptr, 1, VLIBERR_BAD_PARAMETER},
        {"/volume1/docs/y", "/volume1/docs/x\nd:z", 4, VLIBERR_BAD_PARAMETER},
        {"/volume1/docs/#recycle", nullptr, 1, VLIBERR_BAD_PARAMETER},
        {"/volume1/docs/#recycle/a", nullptr, 2, VLIBERR_BAD_PARAMETER},
        {"/volume1/docs/#recycle/a", "/volume1/docs/#recycle/b", 4, VLIBERR_BAD_PARAMETER},
        {"/volume1/docs/y", nullptr, 4, VLIBERR_BAD_PARAMETER},
        {nullptr, nullptr, 1, VLIBERR_BAD_PARAMETER},
        {"/volume1/nosuch/a", nullptr, 1, VLIBERR_BAD_PARAMETER},
        {"/volume1/plain/a", nullptr, 1, VLIBERR_INDEX_DISABLED},
        {"/volume1/plain/y", "/volume1/docs/x", 4, VLIBERR_INDEX_DISABLED},
    };
    for (const Case &c : cases) {
        // The path may be null in one case, and building a std::string from a null pointer is
        // undefined, hence the substitute text.
        SCOPED_TRACE(std::string(c.path ? c.path : "(null)") + " " + std::to_string(c.code));
        VLIBCErrorStateSetCode(0);
        VEMOIndexFindexAdd(c.path, c.path2, c.code);
        EXPECT_EQ(VLIBCErrorStateCode(), c.error);
        // A refused path must not even create the queue file, unlike an unknown code, which leaves
        // an empty one.
        EXPECT_EQ(Queue(), "<none>");
    }
}

TEST(FindexQueue, OneReindexLineAndNoPlantedLink)
{
    Box();
    // A re-index covers the whole share: asked for a subfolder, it gives the same "R:" without a
    // path, so the second call finds its line already there and adds nothing.
    VEMOIndexFindexAdd("/volume1/docs", nullptr, 8);
    VEMOIndexFindexAdd("/volume1/docs/sub", nullptr, 8);
    EXPECT_EQ(Queue(), "R:\n");

    // Only a whole "R:" line counts, in the queue or in the daemon's copy,
    // in any case.
    WriteFile(kDocsQueue, "a:xR:\nN:R::R:\n");
    VEMOIndexFindexAdd("/volume1/docs", nullptr, 8);
    // Both older lines end in "R:" but are entries for files, so a search for the bare text would
    // wrongly skip the new line.
    EXPECT_EQ(Queue(), "a:xR:\nN:R::R:\nR:\n");
    WriteFile(kDocsQueue, "");
    WriteFile(std::string(kDocsQueue) + ".tmp", "a:b\nr:\n");
    VEMOIndexFindexAdd("/volume1/docs", nullptr, 8);
    // The request is still pending in the daemon's copy, where it is written "r:", so the queue
    // stays empty.
    EXPECT_EQ(Queue(), "");

    // The queue is never opened through a symbolic link.
    unlink(kDocsQueue);
    WriteFile("/tmp/target", "kept\n");
    ASSERT_EQ(symlink("/tmp/target", kDocsQueue), 0);
    VEMOIndexFindexAdd("/volume1/docs/a", nullptr, 1);
    // Had the link been followed, "a:a" would now stand in the target.
    EXPECT_EQ(ReadFile("/tmp/target").value_or(""), "kept\n");
}

TEST(FindexQueue, WhatAUserPutsInTheStoreFolderIsNeverWrittenNorWaitedOn)
{
    // The store folder is everyone's: a user may put a FIFO or a hard link
    // to root's file at the queue's names, or a link at the folder itself.
    const std::string victim = "/volume1/rootfile";
    // Each case gives a function that plants the obstacle after Box has set up the folder, and the
    // change code to send. An ASSERT inside such a function leaves only that function, so the
    // round goes on and the failure is reported at its end.
    const struct {
        const char *what;
        std::function<void()> plant;
        int code;
    } cases[] = {
        {"a FIFO at the queue, re-indexed", [] { ASSERT_EQ(mkfifo(kDocsQueue, 0666), 0); }, VEMO_FINDEX_REINDEX},
        {"a FIFO at the daemon's copy", [] { ASSERT_EQ(mkfifo((std::string(kDocsQueue) + ".tmp").c_str(), 0666), 0); },
         VEMO_FINDEX_REINDEX},
        {"a hard link at the queue", [&] { ASSERT_EQ(link(victim.c_str(), kDocsQueue), 0); }, VEMO_FINDEX_ADD},
        {"a link at the store folder",
         [] {
             // The folder has to go first because symlink does not replace an existing name.
             // lchown then changes the owner of the link itself, where chown would change the
             // folder it points to.
             RemoveTree("/volume1/@eaDir/docs");
             ASSERT_EQ(symlink("/volume1/rootdir", "/volume1/@eaDir/docs"), 0);
             ASSERT_EQ(lchown("/volume1/@eaDir/docs", kOtherUid, kOtherGid), 0);
         },
         VEMO_FINDEX_ADD},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The folders are rebuilt in each round, since the last one removed the store folder
        // together with what was planted in it.
        Box();
        ASSERT_EQ(chmod("/volume1/@eaDir/docs", 0777), 0);
        WriteFile(victim, "root\n", 0600);
        RemoveTree("/volume1/rootdir");
        // An empty folder is the link's target, so a queue created through the link would show up
        // as an entry in it.
        MakeDirs("/volume1/rootdir", 0700);
        c.plant();
        // Opening a FIFO can block until another process opens the other end. The call runs in a
        // child with a limit of 5 seconds, so that a hang becomes a failed check and does not stop
        // the test run.
        const int status = RunInChildWithin(5, [&] {
            VEMOIndexFindexAdd(c.code == VEMO_FINDEX_REINDEX ? "/volume1/docs" : "/volume1/docs/a", nullptr, c.code);
            return 0;
        });
        // Only the timeout is judged here. Whether the file was left alone is checked on the file
        // itself.
        EXPECT_NE(status, kChildTimedOut);
        EXPECT_EQ(ReadFile(victim), "root\n");
        EXPECT_EQ(ListDir("/volume1/rootdir"), std::vector<std::string>{});
        RemoveTree("/volume1/@eaDir/docs");
    }
}

TEST(FindexNotify, RequestAndReplies)
{
    Box();
    {
        // Each daemon lives in a block of its own, so that it is gone before the next one takes
        // the same socket.
        FakeFindexDaemon daemon(0);
        EXPECT_EQ(VEMOIndexFindexNotify("docs", VEMO_FINDEX_OP_START), 0);
        // A name that is too long is cut and sent, not refused: of the 600 characters 492 arrive,
        // and the call still returns 0.
        EXPECT_EQ(VEMOIndexFindexNotify(std::string(600, 'n').c_str(), VEMO_FINDEX_OP_STOP), 0);
        const auto got = daemon.Requests();
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].op, 0);
        EXPECT_EQ(got[0].name, "docs");
        // A request is a 4-byte operation followed by the name. "docs" ends at 4 + 4 = 8, and the
        // rest has to be zeros, so that no leftover memory is sent along.
        EXPECT_EQ(got[0].raw.find_first_not_of('\0', 8), std::string::npos);
        EXPECT_EQ(got[1].op, 1);
        EXPECT_EQ(got[1].name, std::string(492, 'n'));
        // The cut name ends at 4 + 492 = 496; nothing but zeros may follow it.
        EXPECT_EQ(got[1].raw.find_first_not_of('\0', 4 + 492), std::string::npos);
    }
    {
        // The daemon's own answer of -1 is passed on without setting an error code. A caller can
        // thus tell a refusal from a request that did not get through.
        FakeFindexDaemon daemon(-1);
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(VEMOIndexFindexNotify("docs", VEMO_FINDEX_OP_START), -1);
        EXPECT_EQ(VLIBCErrorStateCode(), 0);  // refused, not failed
    }
    // With the socket gone there is nobody to connect to, which counts as a failed open.
    unlink(FakeFindexDaemon::kSocket);
    EXPECT_EQ(VEMOIndexFindexNotify("docs", VEMO_FINDEX_OP_START), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_OPEN);
}

TEST(FindexNotify, SilentDaemonTimesOut)
{
    Box();
    // Without a reply value the daemon takes the request but does not answer. The call has to give
    // up by itself and report a read error.
    FakeFindexDaemon daemon(std::nullopt);
    EXPECT_EQ(VEMOIndexFindexNotify("docs", VEMO_FINDEX_OP_STOP), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_READ);
    // The request did arrive, so the failure lies in waiting for the answer and not in sending.
    ASSERT_EQ(daemon.Requests().size(), 1u);
}

TEST(FindexSet, OnMakesAFreshDatabaseOffRemovesEverything)
{
    Box();
    FakeFindexDaemon daemon(0);
    // The folder is removed so that a plain file can take its place.
    RemoveTree("/volume1/@eaDir/docs");
    // A file where the attribute folder belongs is replaced by the folder.
    WriteFile("/volume1/@eaDir/docs", "not a folder");

    ASSERT_EQ(VEMOShareFindexSet(1, "docs"), 0);
    struct stat st;
    ASSERT_EQ(stat(kDocsDb, &st), 0);
    // The mode is compared exactly, so the database must be open to everyone whatever the umask
    // was.
    EXPECT_EQ(st.st_mode & 07777, 0777u);
    EXPECT_EQ(Sqlite(kDocsDb, "PRAGMA integrity_check;"), "ok\n");
    // The list of tables shows that the script was really run; an empty file would pass the
    // integrity check as well.
    EXPECT_EQ(Sqlite(kDocsDb, "SELECT name FROM sqlite_master WHERE type='table';"), "files\n");
    EXPECT_EQ(Queue(), "R:\n");

    // Switched on again before the daemon worked the queue off: a fresh
    // database and still one re-index line.
    Sqlite(kDocsDb, "INSERT INTO files VALUES('a', 1);");
    ASSERT_EQ(VEMOShareFindexSet(1, "docs"), 0);
    // The row added by hand is gone, so the database was built anew and not just kept.
    EXPECT_EQ(Sqlite(kDocsDb, "SELECT count(*) FROM files;"), "0\n");
    EXPECT_EQ(Queue(), "R:\n");

    // These leftovers are planted because switching off must clear them too. SQLite may apply a
    // journal it finds to a later database of the same name, and a remaining copy of the queue
    // would keep old changes alive.
    WriteFile(std::string(kDocsDb) + "-journal", "");
    WriteFile(std::string(kDocsQueue) + ".tmp", "a:x\n");
    ASSERT_EQ(VEMOShareFindexSet(0, "docs"), 0);
    for (const std::string suffix : {"", "-journal"}) EXPECT_FALSE(Exists(kDocsDb + suffix)) << suffix;
    for (const std::string suffix : {"", ".tmp"}) EXPECT_FALSE(Exists(kDocsQueue + suffix)) << suffix;

    const auto got = daemon.Requests();
    // Two switches on and one off make three requests, in that order: 0, 0, 1.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].op, 0);
    EXPECT_EQ(got[1].op, 0);
    EXPECT_EQ(got[2].op, 1);
    for (const auto &r : got) EXPECT_EQ(r.name, "docs");
}

TEST(FindexSet, ALinkPutAtTheDatabaseNameIsNeverWrittenThrough)
{
    Box();
    FakeFindexDaemon daemon(0);
    // The share's attribute folder, which the share's users may write, and
    // an empty file of root's (sqlite3 would take it for a new database).
    ASSERT_EQ(chmod("/volume1/@eaDir/docs", 0777), 0);
    const std::string victim = "/volume1/rootdb";
    WriteFile(victim, "", 0644);
    // The user's loop keeps a link to it at the database's name.
    UserLoop user(kOtherUid, kOtherGid, [&] { symlink(victim.c_str(), kDocsDb); });
    // symlink fails as long as the name is taken, so the loop can succeed only in the moment
    // between the removal of the old database and the appearance of the new one. That gap is what
    // the test aims at.
    ASSERT_TRUE(user.Ready());
    struct timespec start, now;
    // The monotonic clock does not jump when the system time is set, so the loop below ends as
    // planned.
    clock_gettime(CLOCK_MONOTONIC, &start);
    int rounds = 0;
    // The race is repeated up to 100 times or for about two seconds. Whole seconds are compared,
    // so a start at 10.9 ends the loop from 12.0 on, after 1.1 seconds. At least one round takes
    // place.
    do {
        // The call must also succeed against the loop; giving up whenever a link appears would let
        // a user keep indexing switched off.
        EXPECT_EQ(VEMOShareFindexSet(1, "docs"), 0);
        ++rounds;
        clock_gettime(CLOCK_MONOTONIC, &now);
    } while (rounds < 100 && now.tv_sec - start.tv_sec < 2);
    // The loop is stopped first, so that nothing changes at the name during the checks.
    user.Stop();
    struct stat st;
    ASSERT_EQ(stat(victim.c_str(), &st), 0);
    // Size and mode are both checked, since the database content and the change to mode 0777 could
    // each have gone through the link.
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    // The database is a file of its own at the name, as before.
    ASSERT_EQ(lstat(kDocsDb, &st), 0);
    // lstat looks at the name itself, so a link to a regular file would not pass here.
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0777u);
    EXPECT_EQ(Sqlite(kDocsDb, "SELECT name FROM sqlite_master WHERE type='table';"), "files\n");
}

TEST(FindexSet, Failures)
{
    Box();
    FakeFindexDaemon daemon(0);
    // An external volume cannot be indexed.
    EXPECT_EQ(VEMOShareFindexSet(1, "usb"), -1);
    // The refusal comes before the attribute folder is created on the external volume.
    EXPECT_FALSE(Exists("/volumeUSB1/@eaDir"));

    EXPECT_EQ(VEMOShareFindexSet(1, "nosuch"), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_SHARE_NOT_FOUND);
    EXPECT_EQ(VEMOShareFindexSet(1, nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);

    // A script sqlite3 rejects leaves no working index behind a success.
    WriteFile("/usr/vemo/etc.defaults/fileindex.sql", "CREATE TABLE broken(;\n");
    // The script has a syntax error, so sqlite3 starts but fails, and that must come back as a
    // failure of the whole call.
    EXPECT_EQ(VEMOShareFindexSet(1, "docs"), -1);
    unlink("/usr/vemo/etc.defaults/fileindex.sql");
    // Now the script is missing altogether, which has to fail in the same way.
    EXPECT_EQ(VEMOShareFindexSet(1, "docs"), -1);
    // A failed database build ends the call early: no re-index line is queued and the daemon hears
    // nothing, so it is not sent to work on an index that does not exist.
    EXPECT_EQ(Queue(), "<none>");
    EXPECT_TRUE(daemon.Requests().empty());
}

TEST(FindexSpace, TenMebibytesAreEnough)
{
    Box();
    // The mount covers what Box created under /volume1, so the share folder has to be made again
    // on it.
    MountTmpfs("/volume1", 10ULL << 20);
    MakeDirs("/volume1/docs");
    // The volume is exactly as large as the limit, 10 x 1048576 = 10485760 bytes, and still empty,
    // so the limit itself counts as enough.
    EXPECT_EQ(VEMOIndexFindexIsSpaceEnough("/volume1/docs"), 1);
    WriteFile("/volume1/docs/one-block", "x");  // one block less than 10 MiB
    EXPECT_EQ(VEMOIndexFindexIsSpaceEnough("/volume1/docs"), 0);
    // Errors give -1 and not 0, which keeps "could not tell" apart from "too little space".
    EXPECT_EQ(VEMOIndexFindexIsSpaceEnough(nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    EXPECT_EQ(VEMOIndexFindexIsSpaceEnough("/tmp/docs"), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_NO_VOLUME);
}

TEST(FindexEnabled, FollowsTheShareBit)
{
    Box();
    EXPECT_EQ(VEMOIndexFindexIsEnabled("/volume1/docs/a"), 1);
    // The share's own folder counts as part of the share, not just the paths below it.
    EXPECT_EQ(VEMOIndexFindexIsEnabled("/volume1/docs"), 1);
    EXPECT_EQ(VEMOIndexFindexIsEnabled("/volume1/plain/a"), 0);
    // An unknown share and a null path give 0 and not -1, so here the result can be used directly
    // as yes or no.
    EXPECT_EQ(VEMOIndexFindexIsEnabled("/volume1/nosuch/a"), 0);
    EXPECT_EQ(VEMOIndexFindexIsEnabled(nullptr), 0);
}
