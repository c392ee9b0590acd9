// Lock files: counted takes, shared and exclusive holds across processes,
// time limits, all-or-nothing takes and the checks on /tmp/lock.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <functional>

#include "testkit.h"
#include "vlibc_error.h"
#include "vlibc_lock.h"
#include "vlibc_proc.h"

using namespace vemo::test;

namespace {

constexpr int kSmbShared = FILE_LOCK_SMB | FILE_LOCK_SHARED;
constexpr int kSmbExclusive = FILE_LOCK_SMB | FILE_LOCK_EXCLUSIVE;

double Now()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// Whether another process (starting with no locks, as the system's children
// do) gets `arg` at once. It lets the lock go again when it ends.
bool OtherProcessCanTake(int arg)
{
    int st = RunInChild([arg] {
        VLIBCFileLockCloseAll();
        return VLIBCFileLock(arg, 0) == 0 ? 0 : 1;
    });
    return WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

// The same for bits of both lock words.
bool OtherProcessCanTake2(int arg, int bits2)
{
    int st = RunInChild([arg, bits2] {
        VLIBCFileLockCloseAll();
        return VLIBCFileLock2(arg, bits2, 0) == 0 ? 0 : 1;
    });
    return WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

// Another process that takes `arg` and holds it until released (or for
// `holdMs` when given).
class Holder {
public:
    explicit Holder(int arg, int holdMs = -1)
    {
        int ready[2], release[2];
        EXPECT_EQ(pipe(ready), 0);
        EXPECT_EQ(pipe(release), 0);
        fflush(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(release[1]);
            VLIBCFileLockCloseAll();
            char ok = VLIBCFileLock(arg, 0) == 0 ? 'y' : 'n';
            if (write(ready[1], &ok, 1) != 1) _exit(2);
            if (holdMs >= 0) {
                usleep(holdMs * 1000);
                VLIBCFileUnlock(arg);
            }
            char c;
            while (read(release[0], &c, 1) > 0) {
            }
            _exit(0);
        }
        close(ready[1]);
        close(release[0]);
        release_ = release[1];
        char ok = 0;
        EXPECT_EQ(read(ready[0], &ok, 1), 1);
        close(ready[0]);
        took_ = ok == 'y';
    }
    ~Holder() { Release(); }
    bool Took() const { return took_; }
    void Release()
    {
        if (pid_ <= 0) return;
        close(release_);
        int st;
        waitpid(pid_, &st, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool took_ = false;
};

}  // namespace

TEST(FileLock, NestedTakesAreCountedAndTheLastReleaseUnlocks)
{
    ASSERT_EQ(VLIBCFileLock(FILE_LOCK_SMB | FILE_LOCK_EXCLUSIVE, 1), 0);
    ASSERT_EQ(VLIBCFileLock(FILE_LOCK_SMB | FILE_LOCK_SHARED, 1), 0);  // held exclusive: fine
    EXPECT_FALSE(OtherProcessCanTake(kSmbShared));
    EXPECT_EQ(VLIBCFileUnlock(FILE_LOCK_SMB), 0);
    EXPECT_FALSE(OtherProcessCanTake(kSmbShared));
    EXPECT_EQ(VLIBCFileUnlock(FILE_LOCK_SMB | FILE_LOCK_EXCLUSIVE), 0);  // low bits ignored
    EXPECT_TRUE(OtherProcessCanTake(kSmbExclusive));
    // Bits not held are passed over.
    EXPECT_EQ(VLIBCFileUnlock(FILE_LOCK_SMB | FILE_LOCK_PW), 0);
}

TEST(FileLock, ReadersShareAndWritersExclude)
{
    ASSERT_EQ(VLIBCFileLock(kSmbShared, 1), 0);
    EXPECT_TRUE(OtherProcessCanTake(kSmbShared));
    EXPECT_FALSE(OtherProcessCanTake(kSmbExclusive));
    EXPECT_TRUE(OtherProcessCanTake(FILE_LOCK_PW | FILE_LOCK_EXCLUSIVE));  // other bits are free
    VLIBCFileUnlock(FILE_LOCK_SMB);

    Holder writer(kSmbExclusive);
    ASSERT_TRUE(writer.Took());
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VLIBCFileLock(kSmbShared, 0), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_LOCK_TIMEOUT);
}

TEST(FileLock, UpgradeFromSharedToExclusiveIsRefusedAtOnce)
{
    ASSERT_EQ(VLIBCFileLock(kSmbShared, 1), 0);
    double t0 = Now();
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VLIBCFileLock(kSmbExclusive, 5), -1);
    EXPECT_LT(Now() - t0, 1.0);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_LOCK_TIMEOUT);
    // The shared hold is as it was: still shared, and one release ends it.
    EXPECT_TRUE(OtherProcessCanTake(kSmbShared));
    EXPECT_FALSE(OtherProcessCanTake(kSmbExclusive));
    EXPECT_EQ(VLIBCFileUnlock(FILE_LOCK_SMB), 0);
    EXPECT_TRUE(OtherProcessCanTake(kSmbExclusive));
}

TEST(FileLock, MultiBitTakeIsAllOrNothing)
{
    // vemoinfo held shared before the call; smb busy in another process.
    ASSERT_EQ(VLIBCFileLock(FILE_LOCK_VEMOINFO | FILE_LOCK_SHARED, 1), 0);
    Holder writer(kSmbExclusive);
    ASSERT_TRUE(writer.Took());

    double t0 = Now();
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VLIBCFileLock(FILE_LOCK_VEMOINFO | FILE_LOCK_SMB | FILE_LOCK_HOST | FILE_LOCK_SHARED, 1), -1);
    double took = Now() - t0;
    EXPECT_GE(took, 0.9);
    EXPECT_LT(took, 3.0);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_LOCK_TIMEOUT);
    // lock_host was not kept, and vemoinfo still has exactly one take.
    EXPECT_TRUE(OtherProcessCanTake(FILE_LOCK_HOST | FILE_LOCK_EXCLUSIVE));
    EXPECT_FALSE(OtherProcessCanTake(FILE_LOCK_VEMOINFO | FILE_LOCK_EXCLUSIVE));
    EXPECT_EQ(VLIBCFileUnlock(FILE_LOCK_VEMOINFO), 0);
    EXPECT_TRUE(OtherProcessCanTake(FILE_LOCK_VEMOINFO | FILE_LOCK_EXCLUSIVE));

    writer.Release();
    EXPECT_EQ(VLIBCFileLock(FILE_LOCK_VEMOINFO | FILE_LOCK_SMB | FILE_LOCK_EXCLUSIVE, 0), 0);
    EXPECT_FALSE(OtherProcessCanTake(FILE_LOCK_VEMOINFO | FILE_LOCK_SHARED));
    EXPECT_FALSE(OtherProcessCanTake(kSmbShared));
}

TEST(FileLock, TimeLimits)
{
    Holder writer(kSmbExclusive);
    ASSERT_TRUE(writer.Took());
    struct Case {
        int timeout;
        double min, max;
    } cases[] = {{-1, 0.0, 0.3}, {0, 0.0, 0.3}, {1, 0.95, 2.0}, {2, 1.95, 3.0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.timeout);
        double t0 = Now();
        EXPECT_EQ(VLIBCFileLock(kSmbShared, c.timeout), -1);
        double took = Now() - t0;
        EXPECT_GE(took, c.min);
        EXPECT_LE(took, c.max);
    }
}

TEST(FileLock, WaitsForAHolderThatLetsGo)
{
    Holder writer(kSmbExclusive, 300);
    ASSERT_TRUE(writer.Took());
    double t0 = Now();
    EXPECT_EQ(VLIBCFileLock(kSmbExclusive, 3), 0);
    EXPECT_GE(Now() - t0, 0.2);
    EXPECT_LT(Now() - t0, 2.0);
    EXPECT_EQ(VLIBCFileUnlock(FILE_LOCK_SMB), 0);
}

TEST(FileLock, CheckDirMakesTheDirectoryAndEveryLockFile)
{
    RemoveTree("/tmp/lock");
    ASSERT_EQ(VLIBCFileLockCheckDir(), 0);
    struct stat st;
    ASSERT_EQ(lstat("/tmp/lock", &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    std::vector<std::string> names = ListDir("/tmp/lock");
    EXPECT_EQ(names.size(), 30u);
    for (const char *n : {"lock_vemoinfo", "lock_pw", "lock_smb", "lock_space", "lock_srvmgr", "lock_sshd_refernce",
                          "lock_sftp_currlog", "lock_lunbkp_env", "lock_schedtask", "lock_crontab"})
        EXPECT_EQ(ReadFile(std::string("/tmp/lock/") + n), std::optional<std::string>("")) << n;

    // Every one of the 28 bits has its own file.
    for (unsigned bit = 0x10; bit; bit <<= 1) {
        SCOPED_TRACE(bit);
        ASSERT_EQ(VLIBCFileLock(static_cast<int>(bit) | FILE_LOCK_EXCLUSIVE, 0), 0);
    }
    EXPECT_EQ(VLIBCFileUnlock(~0xF), 0);
    EXPECT_TRUE(OtherProcessCanTake(static_cast<int>(~0xFu) | FILE_LOCK_EXCLUSIVE));
    // And each bit of the second word.
    for (int bit2 : {FILE_LOCK2_SCHEDTASK, FILE_LOCK2_CRONTAB}) {
        SCOPED_TRACE(bit2);
        ASSERT_EQ(VLIBCFileLock2(FILE_LOCK_EXCLUSIVE, bit2, 0), 0);
        EXPECT_FALSE(OtherProcessCanTake2(FILE_LOCK_EXCLUSIVE, bit2));
        EXPECT_EQ(VLIBCFileUnlock2(0, bit2), 0);
    }
}

TEST(FileLock, SecondWordBitsAreRowsOfTheirOwnTakenWithTheFirstAllOrNothing)
{
    // A bit of the second word is not the first word's bit of that value.
    ASSERT_EQ(VLIBCFileLock2(FILE_LOCK_EXCLUSIVE, FILE_LOCK2_SCHEDTASK | FILE_LOCK2_CRONTAB, 0), 0);
    EXPECT_TRUE(OtherProcessCanTake(FILE_LOCK_PW | FILE_LOCK_GR | FILE_LOCK_EXCLUSIVE));
    EXPECT_FALSE(OtherProcessCanTake2(FILE_LOCK_SHARED, FILE_LOCK2_SCHEDTASK));
    EXPECT_FALSE(OtherProcessCanTake2(FILE_LOCK_SHARED, FILE_LOCK2_CRONTAB));
    EXPECT_EQ(VLIBCFileUnlock2(0, FILE_LOCK2_SCHEDTASK | FILE_LOCK2_CRONTAB), 0);
    EXPECT_TRUE(OtherProcessCanTake2(FILE_LOCK_EXCLUSIVE, FILE_LOCK2_SCHEDTASK | FILE_LOCK2_CRONTAB));

    // The crontab busy elsewhere: nothing of a take of both words is kept.
    BackgroundChild crontab([] {
        VLIBCFileLockCloseAll();
        return VLIBCFileLock2(FILE_LOCK_EXCLUSIVE, FILE_LOCK2_CRONTAB, 0);
    });
    ASSERT_TRUE(crontab.Ready());
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VLIBCFileLock2(FILE_LOCK_SMB | FILE_LOCK_EXCLUSIVE, FILE_LOCK2_SCHEDTASK | FILE_LOCK2_CRONTAB, 0), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_LOCK_TIMEOUT);
    EXPECT_TRUE(OtherProcessCanTake2(FILE_LOCK_SMB | FILE_LOCK_EXCLUSIVE, FILE_LOCK2_SCHEDTASK));
    crontab.Stop();
    ASSERT_EQ(VLIBCFileLock2(FILE_LOCK_SMB | FILE_LOCK_EXCLUSIVE, FILE_LOCK2_SCHEDTASK | FILE_LOCK2_CRONTAB, 0), 0);
    // Counted as the first word's bits are: nested shared takes of a held
    // exclusive bit, then the upgrade refusal.
    ASSERT_EQ(VLIBCFileLock2(FILE_LOCK_SHARED, FILE_LOCK2_CRONTAB, 0), 0);
    EXPECT_EQ(VLIBCFileUnlock2(FILE_LOCK_SMB, FILE_LOCK2_SCHEDTASK | FILE_LOCK2_CRONTAB), 0);
    EXPECT_FALSE(OtherProcessCanTake2(FILE_LOCK_SHARED, FILE_LOCK2_CRONTAB));
    EXPECT_TRUE(OtherProcessCanTake2(FILE_LOCK_SMB | FILE_LOCK_EXCLUSIVE, FILE_LOCK2_SCHEDTASK));
    EXPECT_EQ(VLIBCFileUnlock2(0, FILE_LOCK2_CRONTAB), 0);
    EXPECT_TRUE(OtherProcessCanTake2(FILE_LOCK_EXCLUSIVE, FILE_LOCK2_CRONTAB));

    ASSERT_EQ(VLIBCFileLock2(FILE_LOCK_SHARED, FILE_LOCK2_SCHEDTASK, 0), 0);
    EXPECT_EQ(VLIBCFileLock2(FILE_LOCK_EXCLUSIVE, FILE_LOCK2_SCHEDTASK, 5), -1);
    EXPECT_EQ(VLIBCFileUnlock2(0, FILE_LOCK2_SCHEDTASK), 0);
    EXPECT_TRUE(OtherProcessCanTake2(FILE_LOCK_EXCLUSIVE, FILE_LOCK2_SCHEDTASK));

    // Bad arguments: no bit at all, an operation in the second word.
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VLIBCFileLock2(FILE_LOCK_EXCLUSIVE, 0, 0), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VLIBCFileLock2(FILE_LOCK_EXCLUSIVE, FILE_LOCK2_CRONTAB | FILE_LOCK_SHARED, 0), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
}

TEST(FileLock, NoOtherUserCanHoldALock)
{
    // Lock files made now, and one an older build made readable for all.
    RemoveTree("/tmp/lock");
    ASSERT_EQ(VLIBCFileLockCheckDir(), 0);
    ASSERT_EQ(chmod("/tmp/lock/lock_smb", 0644), 0);
    ASSERT_EQ(VLIBCFileLock(kSmbShared, 0), 0);
    ASSERT_EQ(VLIBCFileUnlock(FILE_LOCK_SMB), 0);
    for (const std::string &name : ListDir("/tmp/lock")) {
        const std::string path = "/tmp/lock/" + name;
        struct stat st;
        ASSERT_EQ(lstat(path.c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_mode & 07777, 0600u) << name;
        // Holding a lock starts with opening its file.
        int held = RunAsUser(kOtherUid, kOtherGid, [&] { return open(path.c_str(), O_RDONLY) >= 0 ? 0 : 1; });
        ASSERT_TRUE(WIFEXITED(held));
        EXPECT_EQ(WEXITSTATUS(held), 1) << name;
    }
}

TEST(FileLock, DeletedLockFileIsRecreated)
{
    ASSERT_EQ(VLIBCFileLock(kSmbShared, 0), 0);
    ASSERT_EQ(VLIBCFileUnlock(FILE_LOCK_SMB), 0);
    ASSERT_EQ(unlink("/tmp/lock/lock_smb"), 0);
    ASSERT_EQ(VLIBCFileLock(kSmbExclusive, 0), 0);
    EXPECT_EQ(ReadFile("/tmp/lock/lock_smb"), std::optional<std::string>(""));
    EXPECT_FALSE(OtherProcessCanTake(kSmbShared));
    VLIBCFileUnlock(FILE_LOCK_SMB);
}

// The folder is checked by a process's first take; what changes under a
// later take of the same process is caught as well.
TEST(FileLock, LaterTakesCatchWhatChangedSinceTheFirst)
{
    struct Case {
        const char *what;
        std::function<void()> change;
        int result, code;
        mode_t mode;  // of lock_smb afterwards, 0: no regular file
    } cases[] = {
        {"lock file removed", [] { ASSERT_EQ(unlink("/tmp/lock/lock_smb"), 0); }, 0, 0, 0600},
        {"lock file opened to all", [] { ASSERT_EQ(chmod("/tmp/lock/lock_smb", 0666), 0); }, 0, 0, 0600},
        {"lock file a link",
         [] {
             ASSERT_EQ(unlink("/tmp/lock/lock_smb"), 0);
             ASSERT_EQ(symlink("/tmp/victim", "/tmp/lock/lock_smb"), 0);
         },
         -1, VLIBERR_OPEN, 0},
        {"folder made anew, writable by others",
         [] {
             RemoveTree("/tmp/lock");
             MakeDirs("/tmp/lock");
             ASSERT_EQ(chmod("/tmp/lock", 0777), 0);
         },
         -1, VLIBERR_LOCK_DIR, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RemoveTree("/tmp/lock");
        ASSERT_EQ(VLIBCFileLock(kSmbShared, 0), 0);
        ASSERT_EQ(VLIBCFileUnlock(FILE_LOCK_SMB), 0);
        c.change();
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(VLIBCFileLock(kSmbExclusive, 0), c.result);
        EXPECT_EQ(VLIBCErrorStateCode(), c.code);
        struct stat st;
        const bool regular = lstat("/tmp/lock/lock_smb", &st) == 0 && S_ISREG(st.st_mode);
        EXPECT_EQ(regular ? st.st_mode & 07777 : 0, c.mode);
        EXPECT_FALSE(Exists("/tmp/victim"));
        if (c.result == 0) {
            EXPECT_FALSE(OtherProcessCanTake(kSmbShared));
            EXPECT_EQ(VLIBCFileUnlock(FILE_LOCK_SMB), 0);
        }
        unlink("/tmp/lock/lock_smb");
        chmod("/tmp/lock", 0755);
    }
}

TEST(FileLock, ForkedChildCloseAllLeavesTheParentsLockHeld)
{
    ASSERT_EQ(VLIBCFileLock(kSmbExclusive, 0), 0);
    int st = RunInChild([] {
        if (VLIBCFileLockCloseAll() != 0) return 1;
        // The child starts with every row free: a release unlocks nothing,
        // and the parent's hold keeps it out.
        if (VLIBCFileUnlock(FILE_LOCK_SMB) != 0) return 2;
        if (VLIBCFileLock(kSmbShared, 0) != -1) return 3;
        return 0;
    });
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
    EXPECT_FALSE(OtherProcessCanTake(kSmbShared));
    EXPECT_EQ(VLIBCFileUnlock(FILE_LOCK_SMB), 0);
    EXPECT_TRUE(OtherProcessCanTake(kSmbExclusive));
}

TEST(FileLock, ExecutedChildrenDoNotKeepALockAlive)
{
    // A process takes a lock, starts a program that outlives it (the
    // argument-vector run closes no lock files itself) and ends without
    // releasing the lock: the lock must end with it.
    double t0 = Now();
    int st = RunInChild([] {
        VLIBCFileLockCloseAll();
        if (VLIBCFileLock(kSmbExclusive, 0) != 0) return 1;
        char *argv[] = {const_cast<char *>("sleep"), const_cast<char *>("2"), nullptr};
        if (VLIBCProcExecv("/bin/sleep", argv, 0) != 0) return 2;
        usleep(100000);
        return 0;
    });
    ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
    EXPECT_TRUE(OtherProcessCanTake(kSmbExclusive));
    EXPECT_LT(Now() - t0, 1.5);  // the sleeper was still running then
}

TEST(FileLock, UnsafeLockDirectoryIsRefused)
{
    struct Case {
        const char *what;
        std::function<void()> make;
    } cases[] = {
        {"symlink to a directory",
         [] {
             MakeDirs("/tmp/elsewhere", 0755);
             ASSERT_EQ(symlink("/tmp/elsewhere", "/tmp/lock"), 0);
         }},
        {"group-writable",
         [] {
             MakeDirs("/tmp/lock");
             chmod("/tmp/lock", 0775);
         }},
        {"world-writable",
         [] {
             MakeDirs("/tmp/lock");
             chmod("/tmp/lock", 01777);
         }},
        {"not root's",
         [] {
             MakeDirs("/tmp/lock");
             ASSERT_EQ(chown("/tmp/lock", 1000, 1000), 0);
         }},
        {"a regular file", [] { WriteFile("/tmp/lock", ""); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RemoveTree("/tmp/lock");
        unlink("/tmp/lock");
        RemoveTree("/tmp/elsewhere");
        c.make();
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(VLIBCFileLock(kSmbShared, 0), -1);
        EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_LOCK_DIR);
        EXPECT_EQ(VLIBCFileLockCheckDir(), -1);
        if (Exists("/tmp/elsewhere")) {
            EXPECT_TRUE(ListDir("/tmp/elsewhere").empty());
        }
    }
}

TEST(FileLock, LinkInPlaceOfALockFileIsNotFollowed)
{
    ASSERT_EQ(VLIBCFileLockCheckDir(), 0);
    ASSERT_EQ(unlink("/tmp/lock/lock_smb"), 0);
    ASSERT_EQ(symlink("/tmp/victim", "/tmp/lock/lock_smb"), 0);
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VLIBCFileLock(kSmbShared, 0), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_OPEN);
    EXPECT_FALSE(Exists("/tmp/victim"));
}

TEST(FileLock, BadArguments)
{
    for (int arg : {(int)FILE_LOCK_SMB, FILE_LOCK_SMB | 1, FILE_LOCK_SMB | 7, FILE_LOCK_SHARED, FILE_LOCK_EXCLUSIVE}) {
        SCOPED_TRACE(arg);
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(VLIBCFileLock(arg, 1), -1);
        EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    }
}
