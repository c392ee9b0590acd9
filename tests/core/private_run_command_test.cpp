/*
 * Starts real programs through vemo::RunCommand and compares its result, the captured strings and
 * the files left behind with what the shell scripts must produce. The tests fill a RunOptions with
 * pointers to their own locals, so those have to outlive the call and are read once it has
 * returned. An exit status comes back unchanged, 127 reports a program that does not exist, and -1
 * a run that was ended by a signal or a limit, or refused beforehand.
 */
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
    // One script covers four things: read takes the input line, $ONLY shows the given environment,
    // pwd shows that the child starts in /, and 7 must come back as the result.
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
    // The shell waits for a background sleep, so ending the shell alone would leave the sleep
    // running; the file is how the test learns its pid.
    EXPECT_EQ(vemo::RunCommand({"/bin/sh", "-c", "sleep 30 & echo $! > /tmp/grandchild; wait"}, opt), -1);
    EXPECT_TRUE(timed_out);
    EXPECT_LE(time(nullptr) - start, 5);
    usleep(100000);
    std::string pid = ReadFile("/tmp/grandchild").value();
    pid.pop_back();
    // A killed grandchild may stay a zombie until its new parent reaps it, so either a missing
    // /proc entry or state Z counts as ended.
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
    // Both records are filled by sigaction calls with a null new action, which read the setting
    // without changing it.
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
    // The options still say append, so following the link would add "x" to the target instead of
    // leaving "keep".
    EXPECT_EQ(vemo::RunCommand({"/bin/echo", "x"}, file), -1);
    EXPECT_EQ(ReadFile("/tmp/run.target").value_or(""), "keep\n");
}

TEST(RunCommand, OutputBeyondTheLimitEndsTheProgram)
{
    // A program that never stops writing (to standard output or error), or
    // writes one byte too many, ends the run with what fits.
    const struct {
        const char *what;
        std::vector<std::string> argv;
        bool apart;
    } cases[] = {
        {"endless output", {"/usr/bin/yes"}, false},
        {"endless errors", {"/bin/sh", "-c", "yes >&2"}, true},
        {"one byte over", {"/bin/sh", "-c", "head -c 4097 /dev/zero"}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string out, err;
        // Starts as true, so the check below shows that the call itself clears the flag when the
        // output limit, not the time limit, ends the run.
        bool timed_out = true;
        vemo::RunOptions opt;
        opt.output = &out;
        if (c.apart) opt.error_output = &err;
        opt.output_limit = 4096;
        opt.timeout_seconds = 20;
        opt.timed_out = &timed_out;
        const time_t start = time(nullptr);
        EXPECT_EQ(vemo::RunCommand(c.argv, opt), -1);
        EXPECT_LT(time(nullptr) - start, 10);
        EXPECT_FALSE(timed_out);
        // The byte that went over is dropped: of the 4097 bytes in the last case, 4096 are kept.
        EXPECT_EQ((c.apart ? err : out).size(), 4096u);
    }
    // Up to the limit is a normal run.
    std::string out;
    vemo::RunOptions opt;
    opt.output = &out;
    opt.output_limit = 4096;
    EXPECT_EQ(vemo::RunCommand({"/bin/sh", "-c", "head -c 4096 /dev/zero; exit 3"}, opt), 3);
    EXPECT_EQ(out.size(), 4096u);
}
