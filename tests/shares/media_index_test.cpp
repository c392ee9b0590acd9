// The media-indexing client: which paths count, the queue lines, renames
// into and out of recycle bins, personal libraries in the homes share, one
// re-index line, and waking the daemon or leaving the marker.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "index_fixture.h"
#include "testkit.h"
#include "vemo_index.h"
#include "vlibc_error.h"

using namespace vemo::test;
using index_test::FakeMediaDaemon;

// Drives the media-indexing client through its public calls and judges it by the files and signals
// it leaves. Box lays out the configuration, shares and folders; a test then calls VEMOIndexAdd or
// a sibling, reads the queue file through Queue, and looks at the wake-ups of FakeMediaDaemon or
// at the marker that takes their place while no daemon runs. The initializer here runs before
// main, early enough for the test framework to set the environment up ahead of the first test, and
// the framework owns the object.
static ::testing::Environment *const g_shipped_config =
    ::testing::AddGlobalTestEnvironment(new vemo::test::ShippedConfigEnvironment);

namespace {

const char kQueue[] = "/var/spool/vemo_indexing_queue";
const char kMarker[] = "/tmp/vemoindex.timestamp";

// music is media-indexed, docs is not; alice's home is in homes, reached
// through /var/services/homes. The personal photo library is on.
void Box(const std::string &info = "supportphoto=\"yes\"\n", bool personalPhoto = true, bool personalMusic = false)
{
    using shares_test::Section;
    index_test::Box(info, Section("music", "/volume1/music", "\tmediaindex=yes\n") + Section("docs", "/volume1/docs") +
                              Section("homes", "/volume1/homes"));
    WriteFile("/etc/vemoinfo.conf", "userHomeEnable=\"yes\"\n");
    // homes itself carries no mediaindex key, so lines for paths in it depend on these two
    // switches. The photo value is written in capitals, and the photo rows expect it to count as
    // on.
    WriteFile("/var/packages/PhotoHall/etc/settings.conf",
              std::string("runpersonalphotohall=\"") + (personalPhoto ? "YES" : "no") + "\"\n");
    WriteFile("/var/packages/AudioHall/etc/audio.conf",
              std::string("enable_personal_library=\"") + (personalMusic ? "yes" : "no") + "\"\n");
    // The album folder exists inside and outside the recycle bin, so a rename in either direction
    // finds its new path on disk. The photos folder exists too, so its refusal comes from the name
    // and not from a missing folder.
    for (const char *dir : {"/volume1/music/album", "/volume1/music/#recycle/album", "/volume1/docs",
                            "/volume1/homes/alice/photo", "/volume1/homes/alice/PHOTO", "/volume1/homes/alice/photos",
                            "/volume1/homes/alice/music", "/var/spool", "/var/services"})
        MakeDirs(dir);
    for (const char *file : {"/volume1/music/x.mp3", "/volume1/music/y.mp3", "/volume1/music/#recycle/x.mp3",
                             "/volume1/homes/alice/photo/p.jpg"})
        WriteFile(file, "");
    // symlink() fails on an existing name, so a link left by an earlier Box call has to go first.
    unlink("/var/services/homes");
    EXPECT_EQ(symlink("/volume1/homes", "/var/services/homes"), 0);
}

// A missing queue reads the same as an empty one; a test that must tell them apart uses Exists.
std::string Queue() { return ReadFile(kQueue).value_or(""); }

}  // namespace

TEST(MediaIndex, WithoutMediaCapabilityNothingHappens)
{
    Box("supportfileindex=\"yes\"\n");
    EXPECT_EQ(VEMOIndexAdd("/volume1/music/x.mp3", nullptr, 1), 0);
    // The same null path gives -1 on a box with the capability, so the capability is looked at
    // before the arguments.
    EXPECT_EQ(VEMOIndexAdd(nullptr, nullptr, 1), 0);
    EXPECT_EQ(VEMOIndexFolderAdd("/volume1/music", 2), 0);
    EXPECT_FALSE(Exists(kQueue));
}

TEST(MediaIndex, LinesOfEachChange)
{
    Box();
    FakeMediaDaemon daemon;
    // The type picks the letter: 1 a, 2 d, 3 A, 7 D, 8 O, 9 o, while 4 and 11 are renames with the
    // old path in path2. A rename looks at the new path on disk to choose n or N, so gone.mp3
    // queues nothing. Moving x.mp3 into #recycle queues d: with the old path, and moving it out
    // queues a: with the new one. The bin must match as a whole path component: #recycled is an
    // ordinary folder.
    struct Case {
        const char *path;
        const char *path2;
        int type;
        const char *line;  // "" nothing queued
    } cases[] = {
        {"/volume1/music/x.mp3", nullptr, 1, "a:/volume1/music/x.mp3\n"},
        {"/volume1/music/x.mp3", nullptr, 2, "d:/volume1/music/x.mp3\n"},
        {"/volume1/music/album", nullptr, 3, "A:/volume1/music/album\n"},
        {"/volume1/music/album", nullptr, 7, "D:/volume1/music/album\n"},
        {"/volume1/music", nullptr, 7, "D:/volume1/music\n"},
        {"/volume1/docs/x.mp3", nullptr, 1, ""},
        {"/volume1/nosuch/x.mp3", nullptr, 1, ""},
        {"/volume1/music/#recycle/x.mp3", nullptr, 1, ""},
        {"/volume1/music/#recycle", nullptr, 3, ""},
        {"/volume1/music/#recycled", nullptr, 3, "A:/volume1/music/#recycled\n"},
        // Passed through as given.
        {"/volume1/docs/x", nullptr, 8, "O:/volume1/docs/x\n"},
        {"rel/x", nullptr, 9, "o:rel/x\n"},
        // Renames: files n:, folders N:, new path first.
        {"/volume1/music/y.mp3", "/volume1/music/x.mp3", 4, "n:/volume1/music/y.mp3:/volume1/music/x.mp3\n"},
        {"/volume1/music/y.mp3", "/volume1/music/x.mp3", 11, "n:/volume1/music/y.mp3:/volume1/music/x.mp3\n"},
        {"/volume1/music/album", "/volume1/music/old", 4, "N:/volume1/music/album:/volume1/music/old\n"},
        {"/volume1/music/gone.mp3", "/volume1/music/x.mp3", 4, ""},
        {"/volume1/docs/y", "/volume1/docs/x", 4, ""},
        // Into and out of a recycle bin.
        {"/volume1/music/#recycle/x.mp3", "/volume1/music/x.mp3", 4, "d:/volume1/music/x.mp3\n"},
        {"/volume1/music/#recycle/album", "/volume1/music/album", 11, "D:/volume1/music/album\n"},
        {"/volume1/music/x.mp3", "/volume1/music/#recycle/x.mp3", 4, "a:/volume1/music/x.mp3\n"},
        {"/volume1/music/album", "/volume1/music/#recycle/album", 11, "A:/volume1/music/album\n"},
        // Personal libraries of the homes share.
        {"/volume1/homes/alice/photo/p.jpg", nullptr, 1, "a:/volume1/homes/alice/photo/p.jpg\n"},
        {"/volume1/homes/alice/PHOTO", nullptr, 3, "A:/volume1/homes/alice/PHOTO\n"},
        {"/var/services/homes/alice/photo/p.jpg", nullptr, 1, "a:/volume1/homes/alice/photo/p.jpg\n"},
        {"/volume1/homes/alice/photos/x", nullptr, 1, ""},
        {"/volume1/homes/alice/music/x.mp3", nullptr, 1, ""},
        {"/volume1/homes/ghost/photo/p.jpg", nullptr, 1, ""},
        // A line break would cut the line or add one.
        {"/volume1/music/x\nR:/volume1", nullptr, 1, ""},
        {"/volume1/docs/x\rO:y", nullptr, 8, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.type));
        unlink(kQueue);
        // The result is kept back because just the rows that queue a line fix it at 0; for the
        // others the empty queue is what matters.
        const int result = VEMOIndexAdd(c.path, c.path2, c.type);
        EXPECT_EQ(Queue(), c.line);
        if (*c.line) {
            EXPECT_EQ(result, 0);
        }
        // The daemon is woken for a line queued, and only then.
        EXPECT_EQ(daemon.Wakeups(), *c.line ? 1u : 0u);
    }
    EXPECT_FALSE(Exists(kMarker));

    // Relative paths are taken from the current directory; lines append.
    unlink(kQueue);
    ASSERT_EQ(chdir("/volume1/music"), 0);
    EXPECT_EQ(VEMOIndexAdd("./x.mp3", nullptr, 1), 0);
    // For the folder call type 2 gives the D: line that VEMOIndexAdd writes for type 7.
    EXPECT_EQ(VEMOIndexFolderAdd("album", 2), 0);
    // The tag and the type go in front of the usual line, so "tag" and 1 give the prefix tag:1:
    // before a:.
    EXPECT_EQ(VEMOIndexAddEx("y.mp3", nullptr, 1, "tag", 5), 0);
    EXPECT_EQ(Queue(), "a:/volume1/music/x.mp3\nD:/volume1/music/album\ntag:1:a:/volume1/music/y.mp3\n");
}

TEST(MediaIndex, PersonalMusicLibrary)
{
    // A different capability key from Box's default also switches indexing on. With photo off and
    // music on, the two results swap against the table above: the photo path still returns 0 but
    // leaves no line.
    Box("supportmediaservice=\"yes\"\n", false, true);
    EXPECT_EQ(VEMOIndexAdd("/volume1/homes/alice/photo/p.jpg", nullptr, 1), 0);
    EXPECT_EQ(VEMOIndexAdd("/volume1/homes/alice/music/x.mp3", nullptr, 1), 0);
    EXPECT_EQ(Queue(), "a:/volume1/homes/alice/music/x.mp3\n");
}

TEST(MediaIndex, RefusedTypesAndArguments)
{
    Box();
    SyslogCapture log;
    // 5 and 6 are gaps inside the range of types, 0 and 12 lie just outside it. The log is cleared
    // in each round so that a message of an earlier type cannot pass for this one.
    for (int type : {5, 6, 0, 12}) {
        SCOPED_TRACE(type);
        log.Clear();
        EXPECT_EQ(VEMOIndexAdd("/volume1/music/x.mp3", nullptr, type), -1);
        EXPECT_TRUE(log.Contains("unsupported mode: " + std::to_string(type) + ", path: /volume1/music/x.mp3"));
    }
    EXPECT_EQ(Queue(), "");
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VEMOIndexAdd(nullptr, nullptr, 1), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    // y.mp3 exists in an indexed share, so the null old path is the one thing that can make these
    // renames fail.
    for (int type : {4, 11}) {
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(VEMOIndexAdd("/volume1/music/y.mp3", nullptr, type), -1);
        EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    }
}

TEST(MediaIndex, OneReindexLinePerPath)
{
    Box();
    EXPECT_EQ(VEMOIndexAdd("/volume1/music", nullptr, 10), 0);
    // A repeated re-index request is reported as -1 and not as a silent success, and the queue
    // keeps its one line.
    EXPECT_EQ(VEMOIndexAdd("/volume1/music", nullptr, 10), -1);
    EXPECT_EQ(Queue(), "R:/volume1/music\n");
    // A missing path is queued as given; an existing one must be media.
    EXPECT_EQ(VEMOIndexAdd("/volume1/gone", nullptr, 10), 0);
    EXPECT_EQ(VEMOIndexAdd("/volume1/docs", nullptr, 10), 0);
    EXPECT_EQ(Queue(), "R:/volume1/music\nR:/volume1/gone\n");

    // Only a whole line counts, in the queue or the daemon's copy, in any case.
    WriteFile(kQueue, "a:/volume1/music/dR:/volume1/music\nR:/volume1/music/album\n");
    // The wanted line appears as the tail of the first queued line and as the start of the second,
    // so a plain substring search would refuse it. Success and a third line show that both ends of
    // a line are compared.
    EXPECT_EQ(VEMOIndexAdd("/volume1/music", nullptr, 10), 0);
    EXPECT_EQ(Queue(), "a:/volume1/music/dR:/volume1/music\nR:/volume1/music/album\nR:/volume1/music\n");
    WriteFile(kQueue, "");
    WriteFile(std::string(kQueue) + ".tmp", "r:/VOLUME1/MUSIC\n");
    EXPECT_EQ(VEMOIndexAdd("/volume1/music", nullptr, 10), -1);
    EXPECT_EQ(Queue(), "");
}

TEST(MediaIndex, MarkerWhileTheDaemonIsStopped)
{
    Box();
    unlink("/var/run/vemoindexd.pid");
    SyslogCapture log;
    // A fixed umask makes the modes below predictable: the queue gets 0777 & ~022 = 0755, while
    // the marker must have the full 0777 in spite of it.
    const mode_t old = umask(022);
    EXPECT_EQ(VEMOIndexAdd("/volume1/music/x.mp3", nullptr, 1), 0);
    umask(old);
    struct stat st;
    // lstat looks at the name itself, so a link in the marker's place would not pass as a regular
    // file.
    ASSERT_EQ(lstat(kMarker, &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0777u);
    EXPECT_EQ(st.st_size, 0);
    ASSERT_EQ(lstat(kQueue, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);  // 0777 less the umask
    EXPECT_EQ(VEMOIndexAdd("/volume1/music/y.mp3", nullptr, 1), 0);
    // Both calls find no daemon, yet the message is expected once, so a long stop does not fill
    // the log with one line per change.
    size_t logged = 0;
    for (const std::string &line : log.Lines())
        logged += line.find("Indexing daemon is not running") != std::string::npos;
    EXPECT_EQ(logged, 1u);
    EXPECT_EQ(Queue(), "a:/volume1/music/x.mp3\na:/volume1/music/y.mp3\n");

    // Only a pid above 1 from a regular file of digits is signalled.
    for (const char *pidFile : {"1\n", "0\n", "12ab\n", "-5\n", ""}) {
        SCOPED_TRACE(pidFile);
        // Removing the marker makes its return proof that this round's pid file was rejected. The
        // values matter because kill() takes 0 as the caller's own process group and a negative
        // number as another group, and 1 is init.
        unlink(kMarker);
        WriteFile("/var/run/vemoindexd.pid", pidFile);
        EXPECT_EQ(VEMOIndexAdd("/volume1/music/x.mp3", nullptr, 2), 0);
        EXPECT_TRUE(Exists(kMarker));
    }

    // The next delivered signal removes the marker.
    FakeMediaDaemon daemon;
    // The daemon's constructor has replaced the empty pid file of the last round with a real pid,
    // while that round's marker is still there to be removed.
    EXPECT_EQ(VEMOIndexAdd("/volume1/music/x.mp3", nullptr, 1), 0);
    EXPECT_FALSE(Exists(kMarker));
    EXPECT_EQ(daemon.Wakeups(), 1u);
}

TEST(MediaIndex, PlantedLinkAtTheMarker)
{
    Box();
    unlink("/var/run/vemoindexd.pid");
    WriteFile("/tmp/victim", "kept", 0600);
    ASSERT_EQ(symlink("/tmp/victim", kMarker), 0);
    EXPECT_EQ(VEMOIndexAdd("/volume1/music/x.mp3", nullptr, 1), 0);
    struct stat st;
    ASSERT_EQ(stat("/tmp/victim", &st), 0);
    // Setting the marker's mode through the link would have turned the 0600 of the target into
    // 0777.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    unlink(kMarker);
    // This link points at nothing, and a plain open() with O_CREAT would follow it and create the
    // target.
    ASSERT_EQ(symlink("/tmp/made-through-link", kMarker), 0);
    EXPECT_EQ(VEMOIndexAdd("/volume1/music/x.mp3", nullptr, 1), 0);
    EXPECT_FALSE(Exists("/tmp/made-through-link"));
}
