// The updater program's start, its command line and its refusals, run as a
// user would.
#include <sys/stat.h>

#include "updater_fixture.h"

using namespace updt_test;
using vemo::test::Exists;
using vemo::test::SyslogCapture;
using vemo::test::WriteFile;

namespace {

// Compared character for character, down to the space that ends the -p line. The first two
// literals have no comma between them and form one line, so the list has seven entries.
const std::vector<std::string> kUsageLines = {
    "updater [-h] [[-g][-v vol][-x]] [[-c before_network_start|before_service_start][-p version "
    "file]] [-d vol]",
    " -g: for group update",
    " -c: Do configuration upgrade",
    " -p: version file path for '-c' option ",
    " -v: specify an avaible volume for upgrade task.",
    " -x: decompress hda1.tgz to VemoUpgrade.tar, default to mv hda1.tgz to VemoUpgrade.tar.gz",
    " -d: specify an upd@ter path and check version of system on disk.",
};

// A newline at the end of the text adds no empty last entry, while an empty line in the middle is
// kept: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        lines.push_back(text.substr(pos, nl - pos));
        if (nl == std::string::npos) break;
        pos = nl + 1;
    }
    return lines;
}

}  // namespace

TEST(UpdaterCli, HelpPrintsBannerAndUsageAfterTheStartOfTheRun)
{
    SyslogCapture log;
    RunResult r = RunUpdater({"-h"});
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> lines = Lines(r.out);
    // One banner line plus the usage. This must stop the test on a mismatch, since lines[0] and
    // begin() + 1 below need at least one line.
    ASSERT_EQ(lines.size(), kUsageLines.size() + 1) << r.out;
    EXPECT_FALSE(lines[0].empty());
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), kUsageLines);

    // The start of every run happened before the options were read.
    EXPECT_EQ(Progress(), "A:0:      ");
    EXPECT_EQ(UpdateLogEvents(), std::vector<std::string>{"Start of the update..."});
    EXPECT_TRUE(HasText(log, "Start of the updater..."));
}

TEST(UpdaterCli, RefusedCommandLinesExit255WithTheirLogLine)
{
    vemo::test::RemoveTree("/initrd");
    // 9 + 40 = 49 characters, the number the refusals of -v and -d quote. The -c and -p cases are
    // just one over their limits: 64 against 63 and 1 + 127 = 128 against 127.
    std::string longPath = "/volume1/" + std::string(40, 'a');
    // An unknown option and a known one without its argument end in the same message, as the first
    // two cases show.
    const struct {
        std::vector<std::string> args;
        std::string line;
    } cases[] = {
        {{"-z"}, "updater: invalid option [z]"},
        {{"-v"}, "updater: invalid option [v]"},
        // -c without -p: the empty version file cannot be read.
        {{"-c", "all"}, "failed to get buildnumber from "},
        {{"-c", "ALL", "-p", "/etc.defaults/VERSION"}, "bad parameters: ALL"},
        {{"-c", "before_network", "-p", "/etc.defaults/VERSION"}, "bad parameters: before_network"},
        // Arguments longer than their buffers are refused, never cut.
        {{"-v", longPath}, "updater: the argument of option [v] is too long (49 characters, at most 31)"},
        {{"-d", longPath}, "updater: the argument of option [d] is too long (49 characters, at most 31)"},
        {{"-c", std::string(64, 'e')}, "updater: the argument of option [c] is too long (64 characters, at most 63)"},
        {{"-c", "all", "-p", "/" + std::string(127, 'p')},
         "updater: the argument of option [p] is too long (128 characters, at most 127)"},
    };
    for (auto &c : cases) {
        SyslogCapture log;
        RunResult r = RunUpdater(c.args);
        EXPECT_EQ(r.status, 255) << c.line;
        // HasText compares the whole text, so the line for the missing -p must end right after
        // "from ", with nothing in place of the path.
        EXPECT_TRUE(HasText(log, c.line)) << c.line << "\n" << log.Joined();
        // A refusal shows in the exit status and the syslog only; the progress file keeps the
        // value from the start of the run.
        EXPECT_EQ(Progress(), "A:0:      ") << c.line;
    }
}

TEST(UpdaterCli, CheckDiskRefusedOnABoxThatBootedNormally)
{
    vemo::test::MakeDirs("/initrd");
    // The fakes stand in for the real tools and record their calls, so the empty lists at the end
    // prove that the refusal came before any attempt to mount.
    auto mount = vemo::test::InstallFakeTool("/bin/mount");
    auto umount = vemo::test::InstallFakeTool("/bin/umount");
    SyslogCapture log;
    // -d wins over -c.
    RunResult r = RunUpdater({"-c", "all", "-p", "/etc.defaults/VERSION", "-d", "/volume1/upd@te"});
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(HasText(log, "Bad parameters: is network install: 0")) << log.Joined();
    EXPECT_FALSE(log.Contains("Original info before upgrade"));
    EXPECT_TRUE(mount.Calls().empty());
    EXPECT_TRUE(umount.Calls().empty());
}

TEST(UpdaterCli, UpdateLogIsEmptiedOnlyAboveItsLimit)
{
    for (size_t size : {size_t{10000}, size_t{10001}}) {
        // The closing newline counts towards the size, so the file has exactly 10000 or 10001
        // bytes.
        std::string old(size - 1, 'x');
        old += "\n";
        WriteFile("/var/log/vemoupdate.log", old);
        RunResult r = RunUpdater({"-h"});
        ASSERT_EQ(r.status, 0);
        std::string log = ReadFile("/var/log/vemoupdate.log").value_or("");
        if (size == 10000) {
            ASSERT_GT(log.size(), old.size());
            // At the limit the old text stays as it was and the new entry follows it; the search
            // starts behind the old text so that only an appended line can match.
            EXPECT_EQ(log.substr(0, old.size()), old);
            EXPECT_NE(log.find("\tStart of the update...\n", old.size()), std::string::npos);
        } else {
            // The emptying comes before the start of the run is logged, otherwise this event would
            // be lost as well. Any rest of the old text would show up as an extra event without a
            // time stamp.
            EXPECT_EQ(UpdateLogEvents(), std::vector<std::string>{"Start of the update..."});
        }
    }
}

TEST(UpdaterCli, ReportFilesThatAreLinksAreNotFollowed)
{
    WriteFile("/tmp/victim", "keep");
    vemo::test::RemoveTree("/tmp/update.progress");
    ASSERT_EQ(symlink("/tmp/victim", "/tmp/update.progress"), 0);
    SyslogCapture log;
    RunResult r = RunUpdater({"-h"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(ReadFile("/tmp/victim"), "keep");
    // The link is replaced by root's own progress file.
    struct stat st;
    // lstat is essential: stat would follow a link left in place and find the victim, itself a
    // regular file.
    ASSERT_EQ(lstat("/tmp/update.progress", &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_uid == 0);
}
