// The sandbox itself: writes to the box's real paths stay inside it (the
// host_guard fixture checks the machine's files after the whole run), and the
// kit's helpers do what the tests rely on.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include "private/vemo_run.h"
#include "testkit.h"

using namespace vemo::test;

TEST(Sandbox, WritesToSystemPathsStayInside)
{
    // Exactly what the product does on a box; host_guard_check proves the
    // machine's own copies are untouched afterwards.
    WriteFile("/etc/crontab", "0 0 * * * root /bin/true\n");
    WriteFile("/etc/resolv.conf", "nameserver 192.0.2.1\n");
    WriteFile("/etc/vemoinfo.conf", "hostname=\"sandbox\"\n");
    WriteFile("/etc.defaults/VERSION", "buildnumber=\"1\"\n");
    WriteFile("/usr/vemo/etc/smb.conf", "[global]\n");
    MakeDirs("/tmp/lock");
    WriteFile("/tmp/lock/lock_pw", "");
    EXPECT_EQ(ReadFile("/etc/crontab").value(), "0 0 * * * root /bin/true\n");
    EXPECT_EQ(ReadFile("/etc/resolv.conf").value(), "nameserver 192.0.2.1\n");
}

TEST(Sandbox, FreshTmpAndPrivateDev)
{
    // /tmp holds nothing of the machine's own /tmp but the bound trees.
    for (auto &n : ListDir("/tmp")) {
        std::string p = "/tmp/" + n;
        bool kept = (SourceDir() + "/").rfind(p + "/", 0) == 0 || (BinaryDir() + "/").rfind(p + "/", 0) == 0;
        EXPECT_TRUE(n.rfind(".vemo", 0) == 0 || kept) << n;
    }
    // The platform layer's mark of a copy of the machine.
    struct stat st;
    EXPECT_TRUE(stat("/run/vemo_platform", &st) == 0 && S_ISDIR(st.st_mode));
    EXPECT_TRUE(Exists("/dev/null"));
    EXPECT_FALSE(Exists("/dev/sda"));
    EXPECT_FALSE(Exists("/dev/loop0"));
    AddLoopDevices();
    EXPECT_TRUE(Exists("/dev/loop-control"));
    EXPECT_TRUE(Exists("/dev/loop0"));
}

TEST(Sandbox, SourceAndBuildTreesVisible)
{
    EXPECT_TRUE(Exists(SourceDir() + "/CMakeLists.txt"));
    EXPECT_TRUE(Exists(BinaryDir() + "/CMakeCache.txt"));
}

TEST(Sandbox, TmpfsOfChosenSize)
{
    MountTmpfs("/volume1", 8 << 20, "vol1src");
    struct statfs sf;
    ASSERT_EQ(statfs("/volume1", &sf), 0);
    EXPECT_EQ((unsigned long long)sf.f_blocks * sf.f_bsize, 8ull << 20);
    auto mounts = ReadFile("/proc/mounts").value();
    EXPECT_NE(mounts.find("vol1src /volume1 tmpfs"), std::string::npos);
}

TEST(Sandbox, FakeToolRecordsArgumentsEnvironmentAndInput)
{
    auto tool = InstallFakeTool("/usr/bin/vemo-test-tool", {.output = "hello\n",
                                                            .status = 3,
                                                            .env = {"SECRET", "ABSENT"},
                                                            .read_stdin = true,
                                                            .shell = "echo ran >> /tmp/shell-ran"});
    int st = system(
        "printf 'pass\\nword' | SECRET=s3 /usr/bin/vemo-test-tool -a 'b c' '' "
        "> /tmp/out");
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 3);
    EXPECT_EQ(ReadFile("/tmp/out").value(), "hello\n");
    EXPECT_EQ(ReadFile("/tmp/shell-ran").value(), "ran\n");
    auto calls = tool.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].argv, (std::vector<std::string>{"/usr/bin/vemo-test-tool", "-a", "b c", ""}));
    EXPECT_EQ(calls[0].env["SECRET"], std::optional<std::string>("s3"));
    EXPECT_EQ(calls[0].env["ABSENT"], std::nullopt);
    EXPECT_EQ(calls[0].input, "pass\nword");
    EXPECT_EQ(tool.CommandLines(), (std::vector<std::string>{"-a b c "}));
}

// The build's own programs (the fake tool here) start from any caller: a
// shell that finds them on PATH, a child whose environment is made afresh;
// the name they were started by is kept (under qemu-user too, where the
// i386 build's programs run through the exec hand-over).
TEST(Sandbox, ProgramsOfTheBuildStartFromAnyCaller)
{
    FakeToolOptions fake;
    fake.output = "ran\n";
    auto tool = InstallFakeTool("/usr/bin/vemo-test-tool", fake);
    const std::vector<std::string> env = {"PATH=/usr/bin:/bin"};
    std::string out;
    vemo::RunOptions opt;
    opt.env = &env;
    opt.output = &out;
    ASSERT_EQ(vemo::RunCommand({"/bin/sh", "-c", "vemo-test-tool once; exec vemo-test-tool twice"}, opt), 0);
    EXPECT_EQ(out, "ran\nran\n");
    auto calls = tool.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].argv, (std::vector<std::string>{"/usr/bin/vemo-test-tool", "twice"}));
    out.clear();
    opt.env = nullptr;
    ASSERT_EQ(vemo::RunCommand({"vemo-test-tool", "by", "name"}, opt), 0);
    EXPECT_EQ(out, "ran\n");
}

TEST(Sandbox, SyslogCaptureSeesLinesOfParentAndChildren)
{
    SyslogCapture log;
    syslog(LOG_ERR, "%s:%d parent line", "x.cpp", 1);
    RunInChild([] {
        syslog(LOG_ERR, "child line");
        return 0;
    });
    EXPECT_TRUE(log.Contains("x.cpp:1 parent line"));
    EXPECT_TRUE(log.Contains("child line"));
}

TEST(Sandbox, LoopbackNetworkNamespace)
{
    EnterLoopbackNetns();
    auto dev = ReadFile("/proc/net/dev").value();
    EXPECT_NE(dev.find("lo:"), std::string::npos);
    EXPECT_EQ(dev.find("eth0:"), std::string::npos);
}

TEST(Sandbox, OwnProcessNamespace)
{
    // Only the namespace's init and this process: parallel tests cannot see
    // each other's processes.
    std::vector<std::string> pids;
    for (auto &n : ListDir("/proc"))
        if (n.find_first_not_of("0123456789") == std::string::npos) pids.push_back(n);
    // (Under qemu-user the emulator's own start takes a pid or two first.)
    EXPECT_GT(getpid(), 1);
    EXPECT_EQ(pids, (std::vector<std::string>{"1", std::to_string(getpid())}));
    // An orphan is reaped by the namespace's init, not left to the machine.
    int st = RunInChild([] {
        if (fork() == 0) _exit(0);
        return 0;
    });
    EXPECT_TRUE(WIFEXITED(st));
}

TEST(Sandbox, OtherUserHasNoRootRights)
{
    WriteFile("/etc/victim", "root's\n");
    ASSERT_EQ(chmod("/etc/victim", 0644), 0);
    ASSERT_EQ(mkdir("/tmp/shared", 01777), 0);
    ASSERT_EQ(chmod("/tmp/shared", 01777), 0);
    int st = RunAsUser(kOtherUid, kOtherGid, [] {
        if (getuid() != kOtherUid || geteuid() != kOtherUid || getegid() != kOtherGid) return 2;
        if (open("/etc/victim", O_WRONLY) >= 0 || errno != EACCES) return 3;
        return symlink("/etc/victim", "/tmp/shared/planted") == 0 ? 0 : 4;
    });
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0);
    struct stat lst;
    ASSERT_EQ(lstat("/tmp/shared/planted", &lst), 0);
    EXPECT_EQ(lst.st_uid, kOtherUid);

    // The racing side keeps going until it is stopped.
    UserLoop loop(kOtherUid, kOtherGid, [] {
        unlink("/tmp/shared/racer");
        (void)!symlink("/etc/victim", "/tmp/shared/racer");
    });
    ASSERT_TRUE(loop.Ready());
    bool seen = false;
    // Up to ten seconds: on a loaded machine the child may wait for a core.
    for (int i = 0; i < 10000 && !seen; ++i) {
        seen = lstat("/tmp/shared/racer", &lst) == 0 && lst.st_uid == kOtherUid;
        if (!seen) usleep(1000);
    }
    loop.Stop();
    EXPECT_TRUE(seen);
    EXPECT_EQ(ReadFile("/etc/victim").value(), "root's\n");
}

VEMO_TEST_FIXED_CLOCK();

TEST(FixedClock, FreezesTheWallClockOfTheProcessAndItsChildren)
{
    ASSERT_TRUE(vemo::test::FixedClockAvailable());
    vemo::test::FreezeClock(1368172740);  // 2013-05-10 07:59:00 UTC
    EXPECT_EQ(time(nullptr), 1368172740);
    std::string out;
    vemo::RunOptions opt;
    opt.output = &out;
    ASSERT_EQ(vemo::RunCommand({"/bin/date", "-u", "+%F %T"}, opt), 0);
    EXPECT_EQ(out, "2013-05-10 07:59:00\n");
    vemo::test::ReleaseClock();
    EXPECT_GT(time(nullptr), 1700000000);
}
