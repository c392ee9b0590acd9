// UPDTExecute: a fixed command text through the shell, exit status 0
// demanded.
#include "updater_fixture.h"
#include "updater/updt_execute.h"

using namespace updt_test;
using vemo::test::SyslogCapture;

TEST(UpdtExecute, ExitStatusDecides)
{
    const struct {
        const char *cmd;
        int result;
        // Expected log text, used as a printf format whose single %d takes the number found in the
        // log; null means nothing may be logged. The signal case's 143 is 128 plus SIGTERM's 15.
        const char *line;
    } cases[] = {
        {"true", 0, nullptr},
        {"echo out; echo err >&2; exit 0", 0, nullptr},
        {"exit 3", -1, "UPDTExecute(%d): failed to execute cmd=[exit 3], ret = 3"},
        // Ended by a signal: a failure, reported like a shell reports it.
        {"kill -TERM $$", -1, "UPDTExecute(%d): failed to execute cmd=[kill -TERM $$], ret = 143"},
        {"/nonexistent/tool", -1, "UPDTExecute(%d): failed to execute cmd=[/nonexistent/tool], ret = 127"},
    };
    for (auto &c : cases) {
        SyslogCapture log;
        EXPECT_EQ(UPDTExecute(c.cmd), c.result) << c.cmd;
        if (!c.line) {
            EXPECT_TRUE(log.Lines().empty()) << log.Joined();
            continue;
        }
        bool found = false;
        for (auto &t : Texts(log)) {
            int line = 0;
            char rest[256] = "";
            // The number can't be known here, so it is read from the message itself; 2 means both
            // it and some following text matched. The 255 leaves room for the terminator.
            if (sscanf(t.c_str(), "UPDTExecute(%d): %255[^\n]", &line, rest) == 2) {
                char expected[256];
                snprintf(expected, sizeof expected, c.line, line);
                found = found || t == expected;
            }
        }
        EXPECT_TRUE(found) << c.cmd << "\n" << log.Joined();
    }

    SyslogCapture log;
    // A null command also gives -1, but without the log line the other failures leave.
    EXPECT_EQ(UPDTExecute(nullptr), -1);
    EXPECT_TRUE(log.Lines().empty());
}
