// Storage action locks: real System V semaphores in the test process's own
// IPC namespace, with their lock files under /tmp/space/lock.
#include <errno.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "testkit.h"
#include "vemo_space_lock.h"
#include "vlibc_error.h"

using vemo::test::Exists;
using vemo::test::WriteFile;

namespace {

const char kVgLock[] = "/tmp/space/lock/action_lvm_vg.lock";

// Storage waits divided by 100: a 10 s time-out passes in 0.1 s.
void ScaleTime() { WriteFile("/run/vemo_platform/time_scale", "100\n"); }

int SemValueOf(const char *path)
{
    int id = semget(ftok(path, 0), 1, 0);
    return id < 0 ? -1 : semctl(id, 0, GETVAL);
}

}  // namespace

TEST(SpaceLockPath, EachKindHasItsFileAndCombinationsNone)
{
    const struct {
        int kind;
        const char *path;
    } cases[] = {
        {0x1, "/tmp/space/lock/action_batch.lock"},
        {0x2, "/tmp/space/lock/action_lvm_vg.lock"},
        {0x80, "/tmp/space/lock/action_service.lock"},
        {0x100, "/tmp/space/lock/action_lunbkpfile_conf.lock"},
        {0x400, "/tmp/space/lock/action_iscsi_snapshot_progress.lock"},
        {0x3, nullptr},
        {0, nullptr},
        {0x800, nullptr},
    };
    for (const auto &c : cases) {
        const char *got = space_lock_path_get(c.kind);
        if (c.path) EXPECT_STREQ(got, c.path) << c.kind;
        else EXPECT_EQ(got, nullptr) << c.kind;
    }
}

TEST(SpaceLock, FirstTakeMakesFileAndSetThenUnlockFreesIt)
{
    int h = space_lock(0x2, 0);
    ASSERT_GE(h, 0);
    struct stat st;
    ASSERT_EQ(stat(kVgLock, &st), 0);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(stat("/tmp/space/lock", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    EXPECT_EQ(SemValueOf(kVgLock), 0);
    EXPECT_EQ(space_unlock(h), 0);
    EXPECT_EQ(SemValueOf(kVgLock), 1);

    // A second release cannot raise the value to 2.
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(space_unlock(h), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    EXPECT_EQ(SemValueOf(kVgLock), 1);
    EXPECT_EQ(space_unlock(-1), -1);

    // The same kind can be taken again by the same process.
    h = space_lock(0x2, 0);
    ASSERT_GE(h, 0);
    EXPECT_EQ(space_unlock(h), 0);
}

TEST(SpaceLock, UnknownKindCreatesNoFile)
{
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(space_lock(0x3, 10), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    EXPECT_TRUE(vemo::test::ListDir("/tmp/space/lock").empty());
}

TEST(SpaceLock, HeldByAnotherProcessTimesOutUntilTheHolderDies)
{
    ScaleTime();
    vemo::test::BackgroundChild holder([] { return space_lock(0x2, 0) >= 0 ? 0 : 1; });
    ASSERT_TRUE(holder.Ready());

    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(space_lock(0x2, 10), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_TIMEOUT_KILLED);
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(space_lock(0x2, 0), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_TIMEOUT_KILLED);
    // Another kind is free meanwhile.
    int other = space_lock(0x1, 0);
    EXPECT_GE(other, 0);
    EXPECT_EQ(space_unlock(other), 0);

    // Killed without releasing: the kernel undoes its take.
    holder.Stop();
    int h = space_lock(0x2, 0);
    EXPECT_GE(h, 0);
    EXPECT_EQ(space_unlock(h), 0);
}

TEST(SpaceLock, SetLeftAtZeroByADeadCreatorRecovers)
{
    ScaleTime();
    // A creator that died between making the set and setting it free: the
    // set exists at 0 and was never taken.
    vemo::test::MakeDirs("/tmp/space/lock");
    WriteFile(kVgLock, "");
    int id = semget(ftok(kVgLock, 0), 1, IPC_CREAT | IPC_EXCL | 0666);
    ASSERT_GE(id, 0);
    ASSERT_EQ(semctl(id, 0, GETVAL), 0);

    int h = space_lock(0x2, 1);
    EXPECT_EQ(h, id);
    EXPECT_EQ(semctl(id, 0, GETVAL), 0);
    EXPECT_EQ(space_unlock(h), 0);
    EXPECT_EQ(semctl(id, 0, GETVAL), 1);
}

TEST(SpaceLock, HeldSetIsNotMistakenForAnUnsetOne)
{
    ScaleTime();
    int h = space_lock(0x2, 0);
    ASSERT_GE(h, 0);
    // Taken by this very process: not re-entrant, and the time-out does
    // not reset a set that was taken.
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(space_lock(0x2, 1), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_TIMEOUT_KILLED);
    EXPECT_EQ(SemValueOf(kVgLock), 0);
    EXPECT_EQ(space_unlock(h), 0);
}

TEST(SpaceTmpFolder, MadeOrFoundAsRootsFolderOnly)
{
    umask(022);
    EXPECT_EQ(space_tmp_folder_create(), 0);
    struct stat st;
    ASSERT_EQ(lstat("/tmp/space", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    EXPECT_EQ(space_tmp_folder_create(), 0);  // exists already
    // The process's umask is left as it was.
    mode_t old = umask(0);
    EXPECT_EQ(old, 022u);
}

TEST(SpaceTmpFolder, RefusesAFolderOfAnotherUserOrALink)
{
    vemo::test::SyslogCapture log;
    vemo::test::MakeDirs("/tmp/space");
    ASSERT_EQ(chown("/tmp/space", 1000, 1000), 0);
    EXPECT_EQ(space_tmp_folder_create(), -1);
    EXPECT_EQ(space_lock(0x2, 0), -1);
    EXPECT_FALSE(Exists("/tmp/space/lock"));
    EXPECT_TRUE(log.Contains("/tmp/space"));

    vemo::test::RemoveTree("/tmp/space");
    vemo::test::MakeDirs("/tmp/elsewhere");
    ASSERT_EQ(symlink("/tmp/elsewhere", "/tmp/space"), 0);
    EXPECT_EQ(space_tmp_folder_create(), -1);
    EXPECT_EQ(space_lock(0x2, 0), -1);
    EXPECT_FALSE(Exists("/tmp/elsewhere/lock"));
}
