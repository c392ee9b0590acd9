#include <signal.h>
#include <time.h>
#include <unistd.h>

#include "private/vemo_run.h"
#include "testkit.h"

using namespace vemo::test;

TEST(RunCommand, StatusOutputInputAndEnvironment)
{
    std::string out;
    std::string in = "secret\n";
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "ONLY=1"};
    vemo::RunOptions opt;
    opt.output = &out;
    opt.input = &in;
    opt.env = &env;
    EXPECT_EQ(vemo::RunCommand({"/bin/sh", "-c", "read x; echo \"$x $ONLY $(pwd)\"; exit 7"}, opt), 7);
    EXPECT_EQ(out, "secret 1 /\n");
    EXPECT_EQ(vemo::RunCommand({"/no/such/program"}), 127);
    EXPECT_EQ(vemo::RunCommand({"/bin/sh", "-c", "kill -9 $$"}), -1);
    EXPECT_EQ(vemo::RunCommand({}), -1);
}

TEST(RunCommand, TimeLimitEndsChildAndGrandchildren)
{
    bool timed_out = false;
    vemo::RunOptions opt;
    opt.timeout_seconds = 1;
    opt.timed_out = &timed_out;
    time_t start = time(nullptr);
    EXPECT_EQ(vemo::RunCommand({"/bin/sh", "-c", "sleep 30 & echo $! > /tmp/grandchild; wait"}, opt), -1);
    EXPECT_TRUE(timed_out);
    EXPECT_LE(time(nullptr) - start, 5);
    usleep(100000);
    std::string pid = ReadFile("/tmp/grandchild").value();
    pid.pop_back();
    EXPECT_FALSE(Exists("/proc/" + pid + "/cmdline") &&
                 ReadFile("/proc/" + pid + "/stat").value().find(" Z ") == std::string::npos);
}

TEST(RunCommand, ChildThatLeavesItsInputUnreadDoesNotEndTheCaller)
{
    // More than a pipe holds: the writer still has bytes left when the child
    // has gone, and its write meets a pipe without a reader.
    std::string in(1 << 20, 'x');
    vemo::RunOptions opt;
    opt.input = &in;
    struct sigaction before = {}, after = {};
    sigaction(SIGPIPE, nullptr, &before);
    EXPECT_EQ(vemo::RunCommand({"/bin/true"}, opt), 0);
    EXPECT_EQ(vemo::RunCommand({"/bin/sh", "-c", "exit 3"}, opt), 3);
    EXPECT_EQ(vemo::RunCommand({"/no/such/program"}, opt), 127);
    sigaction(SIGPIPE, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler) << "the caller's SIGPIPE action is put back";
}

TEST(RunCommand, ErrorApartAndOutputToAFile)
{
    std::string out, err;
    vemo::RunOptions apart;
    apart.output = &out;
    apart.error_output = &err;
    EXPECT_EQ(vemo::RunCommand({"/bin/sh", "-c", "echo out; echo err >&2"}, apart), 0);
    EXPECT_EQ(out, "out\n");
    EXPECT_EQ(err, "err\n");

    // Replaced, then appended to with standard error merged.
    WriteFile("/tmp/run.out", "old\n");
    vemo::RunOptions file;
    file.output_file = "/tmp/run.out";
    EXPECT_EQ(vemo::RunCommand({"/bin/sh", "-c", "echo one; echo hidden >&2"}, file), 0);
    EXPECT_EQ(ReadFile("/tmp/run.out").value_or(""), "one\n");
    file.append_output = true;
    file.merge_stderr = true;
    EXPECT_EQ(vemo::RunCommand({"/bin/sh", "-c", "echo two; echo three >&2"}, file), 0);
    EXPECT_EQ(ReadFile("/tmp/run.out").value_or(""), "one\ntwo\nthree\n");

    // Never through a symbolic link.
    WriteFile("/tmp/run.target", "keep\n");
    ASSERT_EQ(symlink("/tmp/run.target", "/tmp/run.link"), 0);
    file.output_file = "/tmp/run.link";
    EXPECT_EQ(vemo::RunCommand({"/bin/echo", "x"}, file), -1);
    EXPECT_EQ(ReadFile("/tmp/run.target").value_or(""), "keep\n");
}
