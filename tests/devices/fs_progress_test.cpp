// Progress of mkfs and resize2fs runs, read from their progress files.
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "testkit.h"
#include "vemo_fs.h"
#include "vlibc_error.h"

using namespace vemo::test;

namespace {

// A process whose command line names resize2fs (root's, or a renamed sleep
// of another user's); killed and reaped on destruction.
class FakeResize {
public:
    explicit FakeResize(uid_t uid = 0)
    {
        pid_ = fork();
        if (pid_ == 0) {
            if (uid != 0 && DropToUser(uid, kOtherGid) != 0) _exit(126);
            execl("/bin/sleep", "resize2fs", "60", (char *)nullptr);
            _exit(127);
        }
        usleep(100000);
    }
    ~FakeResize()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

private:
    pid_t pid_ = -1;
};

}  // namespace

TEST(FSMkfsStatus, DoneAndTotalBlocks)
{
    WriteFile("/tmp/mkfs.progress.md2", "123/4567\n");
    WriteFile("/tmp/mkfs.progress.vg1.volume_1", "5000000000/9000000000");
    uint64_t done = 0, total = 0;
    ASSERT_EQ(fs_mkfs_status_get("/dev/md2", &done, &total), 0);
    EXPECT_EQ(done, 123u);
    EXPECT_EQ(total, 4567u);
    ASSERT_EQ(fs_mkfs_status_get("/dev/vg1/volume_1", &done, &total), 0);
    EXPECT_EQ(done, 5000000000u);
    EXPECT_EQ(total, 9000000000u);

    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(fs_mkfs_status_get("/dev/md3", &done, &total), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_NO_SUCH_FILE);

    WriteFile("/tmp/mkfs.progress.md4", "starting\n");
    SyslogCapture log;
    VLIBCErrorStateSetCode(0);
    done = 7;
    EXPECT_EQ(fs_mkfs_status_get("/dev/md4", &done, &total), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_SYSCALL);
    EXPECT_EQ(done, 7u);
    EXPECT_TRUE(log.Contains("Failed to sscanf 'starting' from file: /tmp/mkfs.progress.md4"));

    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(fs_mkfs_status_get("/dev/md2", nullptr, &total), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
}

// One case for every phase: the machine's process list is shared by the
// test processes, so a fake resize2fs of a parallel case would be seen.
TEST(FSExpandProgress, WaitsWhileResizeRunsAndGivesUpWithoutOne)
{
    // No resize2fs: five checks a second apart, then -1 with 0.
    WriteFile("/tmp/resize2fs.progress.md2", "50\n");
    float percent = 99;
    time_t start = time(nullptr);
    EXPECT_EQ(fs_expand_progress("/dev/md2", &percent), -1);
    time_t took = time(nullptr) - start;
    EXPECT_GE(took, 3);
    EXPECT_LE(took, 6);
    EXPECT_EQ(percent, 0.0f);

    {
        FakeResize resize;
        WriteFile("/tmp/resize2fs.progress.vg1.volume_1", "42.5\n");
        ASSERT_EQ(fs_expand_progress("/dev/vg1/volume_1", &percent), 0);
        EXPECT_FLOAT_EQ(percent, 42.5f);

        // An invalid percentage is waited out while resize2fs runs.
        WriteFile("/tmp/resize2fs.progress.md2", "-3\n");
        pid_t writer = fork();
        if (writer == 0) {
            sleep(2);
            WriteFile("/tmp/resize2fs.progress.md2", "7\n");
            _exit(0);
        }
        SyslogCapture log;
        percent = -1;
        start = time(nullptr);
        ASSERT_EQ(fs_expand_progress("/dev/md2", &percent), 0);
        EXPECT_GE(time(nullptr) - start, 1);
        EXPECT_FLOAT_EQ(percent, 7.0f);
        EXPECT_TRUE(log.Contains("percent is illegal after fget and atof, progress file /tmp/resize2fs.progress.md2"));
        waitpid(writer, nullptr, 0);
    }
    EXPECT_EQ(fs_expand_progress(nullptr, &percent), -1);
}

// Another user's process named resize2fs is not waited for, and root's own
// one without a valid percentage holds the caller about ten seconds, not
// for as long as it runs.
TEST(FSExpandProgress, AnotherUsersResizeIsIgnoredAndTheWaitIsBounded)
{
    const struct {
        const char *what;
        uid_t uid;
        const char *progress;  // nullptr: no progress file
        double min_seconds, max_seconds;
    } cases[] = {
        {"a user's renamed sleep", kOtherUid, nullptr, 3, 7},
        {"a user's renamed sleep, root's progress file", kOtherUid, "50\n", 3, 7},
        {"root's resize2fs, no progress file", 0, nullptr, 8, 13},
        {"root's resize2fs, an invalid percentage", 0, "-3\n", 8, 13},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        unlink("/tmp/resize2fs.progress.md2");
        if (c.progress) WriteFile("/tmp/resize2fs.progress.md2", c.progress);
        FakeResize resize(c.uid);
        struct timespec start, end;
        clock_gettime(CLOCK_MONOTONIC, &start);
        const int status = RunInChildWithin(30, [] {
            float percent = 99;
            return fs_expand_progress("/dev/md2", &percent) == -1 && percent == 0.0f ? 0 : 1;
        });
        clock_gettime(CLOCK_MONOTONIC, &end);
        const double took = static_cast<double>(end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) / 1e9;
        ASSERT_NE(status, kChildTimedOut);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_GE(took, c.min_seconds);
        EXPECT_LE(took, c.max_seconds);
    }
}
