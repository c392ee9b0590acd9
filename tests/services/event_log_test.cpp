// The event log: the record at a listening log daemon on /var/run/syslog
// byte for byte, the text file and its cache, the acting user, and the HA
// forwarding through small fake HA libraries.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "private/vemo_run.h"
#include "testkit.h"
#include "vemo_eventlog.h"
#include "vemo_ha.h"
#include "vlibc_error.h"

using namespace vemo::test;

VEMO_TEST_FIXED_CLOCK();

namespace {

const long long kNow = 1700000000;  // 2023-11-14T22:13:20 UTC
const char kTime[] = "2023-11-14T22:13:20";

// The local log daemon: a listening stream socket; Records() takes every
// connection made so far and reads it to its end.
class LogDaemon {
public:
    // Connections wait in the backlog, so a test can log first and collect the records afterwards
    // in the same thread. The non-blocking socket lets Records() stop when none is left.
    LogDaemon()
    {
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        struct sockaddr_un addr;
        memset(&addr, 0, sizeof addr);
        addr.sun_family = AF_UNIX;
        strcpy(addr.sun_path, "/var/run/syslog");
        // The destructor closes the socket but leaves its path, and bind fails on a path that
        // exists, so the next daemon has to remove it.
        unlink(addr.sun_path);
        EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0) << strerror(errno);
        EXPECT_EQ(listen(fd_, 16), 0);
    }
    ~LogDaemon() { close(fd_); }
    std::vector<std::string> Records()
    {
        std::vector<std::string> out;
        for (;;) {
            int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            // With no connection waiting, accept4 returns -1 at once instead of blocking, and that
            // ends the collection.
            if (c < 0) break;
            std::string rec;
            char buf[4096];
            // On Linux the accepted socket does not inherit the non-blocking mode, so the read
            // waits for data and ends only when the sender has closed its side.
            ssize_t n;
            while ((n = read(c, buf, sizeof buf)) > 0) rec.append(buf, static_cast<size_t>(n));
            close(c);
            out.push_back(rec);
        }
        return out;
    }

private:
    int fd_ = -1;
};

// The record for a text: the text, then zero bytes up to 1024.
std::string Record(const std::string &text)
{
    // Cut at 1023 so that at least one zero byte always ends the 1024-byte record, however long
    // the text is.
    std::string r = text.substr(0, 1023);
    r.resize(1024, '\0');
    return r;
}

void Prepare()
{
    // A section is named by the event number with its low digits zero, so 11800D14 is looked up in
    // [11800000]. The entries include an empty text and one with a percent sign and marks that no
    // argument fills.
    WriteFile("/usr/vemo/vemosdk/texts/enu/events",
              "[11100000]\n"
              "11100A04=Share @1 moved (@2) [@3] @4\n"
              "11100A05=@1@1\n"
              "11100A06=\n"
              "11100A07=50% of @1 @ @5 done\n"
              "[11800000]\n"
              "11800D14=Folder name too long: @1\n");
    // The records carry local time, so the zone is fixed for the expected texts to hold on any
    // machine; tzset makes the C library take the new value.
    setenv("TZ", "UTC", 1);
    tzset();
    // A USERNAME from the caller's environment would replace SYSTEM in the records.
    unsetenv("USERNAME");
    FreezeClock(kNow);
}

}  // namespace

TEST(EventLog, RecordAtTheDaemonByteForByte)
{
    Prepare();
    LogDaemon daemon;
    std::string longText(2000, 'x');
    // The arguments cover the three ways a mark is treated: a text fills it, "" puts in one blank
    // and gives "( )", and a null pointer leaves "[@3]" standing.
    EXPECT_EQ(log_set1(1, 3, 0x11100A04, "share1", "", nullptr, "end"), 0);
    EXPECT_EQ(log_set1(5, 1, 0x11800D14, longText.c_str(), nullptr, nullptr, nullptr), 0);
    std::vector<std::string> got = daemon.Records();
    ASSERT_EQ(got.size(), 2u);
    // Root without USERNAME is SYSTEM; "" became a blank; NULL left @3.
    EXPECT_EQ(got[0], Record(std::string("<11>") + kTime + " System SYSTEM:\tShare share1 moved ( ) [@3] end"));
    // Record() cuts the expected text the same way, so the 2000 characters are compared up to
    // where the record ends.
    EXPECT_EQ(got[1], Record(std::string("<14>") + kTime + " Backup SYSTEM:\tFolder name too long: " + longText));
    EXPECT_EQ(got[1].size(), 1024u);
    EXPECT_EQ(got[1][1023], '\0');
}

// The record's time is the local time of the clock, also past what a
// 32-bit time_t holds.
TEST(EventLog, RecordTimeFromTheClock)
{
    Prepare();
    const struct {
        long long now;
        const char *time;
    } cases[] = {
        {kNow, kTime},
        {2208988800, "2040-01-01T00:00:00"},
        {2214218096, "2040-03-01T12:34:56"},
    };
    for (const auto &c : cases) {
        FreezeClock(c.now);
        // A new daemon for each case, so that Records() returns just the one record of this call.
        LogDaemon daemon;
        EXPECT_EQ(log_set1(1, 3, 0x11100A05, "x", nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(daemon.Records(),
                  std::vector<std::string>{Record(std::string("<11>") + c.time + " System SYSTEM:\txx")});
    }
}

TEST(EventLog, PriorityAndCategoryTable)
{
    Prepare();
    // The number in brackets is facility * 8 + level as in syslog: severity 1 gives 8 + 6 = 14, 2
    // gives 8 + 4 = 12 and 3 gives 8 + 3 = 11. Other severities give 7. An unknown category has an
    // empty name, which leaves two blanks in a row.
    struct Case {
        int category, severity;
        std::string head;
    } cases[] = {
        {1, 1, "<14>T System "},
        {2, 2, "<12>T System "},
        {3, 3, "<11>T Connection "},
        {4, 1, "<14>T CurrentConnection "},
        {6, 1, "<14>T UsbCopy "},
        {7, 2, "<12>T NetworkBackup "},
        {9, 5, "<7>T  "},
        {0, 0, "<7>T  "},
    };
    for (const Case &c : cases) {
        LogDaemon daemon;
        EXPECT_EQ(log_set1(c.category, c.severity, 0x11800D14, "a", "", "", ""), 0);
        std::vector<std::string> got = daemon.Records();
        ASSERT_EQ(got.size(), 1u);
        std::string head = c.head;
        // The first T in each head stands for the time. It always comes before the category name,
        // so a T there could not be hit by mistake.
        head.replace(head.find('T'), 1, kTime);
        EXPECT_EQ(got[0], Record(head + "SYSTEM:\tFolder name too long: a")) << c.category << "/" << c.severity;
    }
}

TEST(EventLog, TemplateFilling)
{
    Prepare();
    // The result has room for the length of the template plus the texts: "@1@1" and "abcdef" give
    // 4 + 6 = 10 characters, so the second copy ends after "abcd". An empty text leaves its mark
    // here, unlike in log_set1. The "%s" is copied as plain text, and "@" and "@5" are no marks.
    struct Case {
        unsigned id;
        const char *t1;
        const char *expected;
    } cases[] = {
        {0x11100A05, "ab", "abab"},
        {0x11100A05, "abcdef", "abcdefabcd"},  // room: template + texts
        {0x11100A05, "", "@1@1"},
        {0x11100A07, "x%sy", "50% of x%sy @ @5 done"},
    };
    for (const Case &c : cases) {
        char *text = log_event_text_get(c.id, "enu", c.t1, "", "", "");
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, c.expected);
        // The text belongs to the caller, who has to free it.
        free(text);
    }
    EXPECT_EQ(log_event_text_get(0x11100A06, "enu", "", "", "", ""), nullptr);  // empty template
}

TEST(EventLog, UnknownEventIsRememberedWithoutReadingAgain)
{
    Prepare();
    SyslogCapture log;
    // The first miss reads the section and logs that the event is not in it; the later miss for
    // the same number must be silent.
    EXPECT_EQ(log_event_text_get(0x11100A99, "enu", "", "", "", ""), nullptr);
    EXPECT_TRUE(log.Contains("event 11100A99 not found in 11100000"));
    // A known text is cached with its section.
    char *known = log_event_text_get(0x11100A05, "enu", "q", "", "", "");
    ASSERT_NE(known, nullptr);
    free(known);
    // With the file gone, the calls below can only be answered from memory. A new read would fail
    // and leave a message, which the empty log rules out.
    unlink("/usr/vemo/vemosdk/texts/enu/events");
    log.Clear();
    EXPECT_EQ(log_event_text_get(0x11100A99, "enu", "", "", "", ""), nullptr);
    known = log_event_text_get(0x11100A05, "enu", "q", "", "", "");
    ASSERT_NE(known, nullptr);
    EXPECT_STREQ(known, "qq");
    free(known);
    EXPECT_TRUE(log.Lines().empty()) << log.Joined();
    // A section never loaded is read, and now missing.
    EXPECT_EQ(log_event_text_get(0x22200001, "enu", "", "", "", ""), nullptr);
    EXPECT_TRUE(log.Contains("section 22200000 not found in /usr/vemo/vemosdk/texts/enu/events"));
}

TEST(EventLog, ActingUser)
{
    Prepare();
    struct Case {
        const char *env;
        std::string prefix;
    } cases[] = {{"root", "SYSTEM:\t"}, {"", ":\t"}, {"alice", "alice:\t"}};
    // "root" is shown as SYSTEM, but an empty name is kept as empty and does not fall back to
    // SYSTEM. Only an unset variable does, as the last check shows.
    for (const Case &c : cases) {
        setenv("USERNAME", c.env, 1);
        // Takes off the last two characters of the prefix, the colon and the tab, which belong to
        // the record and not to the name.
        EXPECT_EQ(log_user_name_get(), c.prefix.substr(0, c.prefix.size() - 2));
        LogDaemon daemon;
        EXPECT_EQ(log_set1(1, 1, 0x11800D14, "a", "", "", ""), 0);
        std::vector<std::string> got = daemon.Records();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0], Record(std::string("<14>") + kTime + " System " + c.prefix + "Folder name too long: a"));
    }
    unsetenv("USERNAME");
    EXPECT_STREQ(log_user_name_get(), "SYSTEM");
}

TEST(EventLog, FailuresAreReported)
{
    Prepare();
    SyslogCapture log;
    // No daemon listening.
    EXPECT_EQ(log_set1(1, 1, 0x11800D14, "a", "", "", ""), -1);
    EXPECT_TRUE(log.Contains("Error connecting to target server"));
    EXPECT_TRUE(log.Contains("Fail to send syslog to remote server."));
    // No such event: nothing is sent.
    LogDaemon daemon;
    log.Clear();
    EXPECT_EQ(log_set1(1, 1, 0x11800DFF, "a", "", "", ""), -1);
    EXPECT_TRUE(log.Contains("Fail to convert event key."));
    // The text is looked up before anything is sent, so an unknown event makes no connection at
    // all, not even one with an empty record.
    EXPECT_TRUE(daemon.Records().empty());
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(log_syslog_send(1, 1, nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    EXPECT_EQ(log_syslog_socket_write(-1, nullptr), -1);
}

TEST(EventLog, TimeText)
{
    Prepare();
    // Time 0 is formatted like any other and does not stand for "now", which the frozen clock
    // would show as 2023.
    EXPECT_STREQ(log_time_str_get(0), "1970/01/01 00:00:00");
    EXPECT_STREQ(log_time_str_get(kNow), "2023/11/14 22:13:20");
    // Past 2038, whatever the caller's time_t.
    EXPECT_STREQ(log_time_str_get(2208988800LL), "2040/01/01 00:00:00");
}

namespace {

// ROLE, SEND and WRITE come from the compiler's command line. Each message call adds a line with
// its name, category, severity, text and user to /tmp/ha.events, so the file also shows the order
// of the calls.
const char *kFakeHa = R"(
#include <stdio.h>
static void Note(const char *what, const char *text, const char *user, int c, int s)
{
    FILE *f = fopen("/tmp/ha.events", "a");
    if (!f) return;
    fprintf(f, "%s %d %d %s|%s\n", what, c, s, text, user);
    fclose(f);
}
extern "C" {
int HAEnvPathInit(void) { return 0; }
int HANodeRoleGet(void) { return ROLE; }
int HALogMessageSend(int c, int s, const char *text, const char *user) { Note("send", text, user, c, s); return SEND; }
int HALogMessageWrite(int c, int s, const char *text, const char *user) { Note("write", text, user, c, s); return WRITE; }
}
)";

// Builds the library with fixed answers for one case and puts it where the code under test looks
// for it, then writes the two settings that go with it.
void BuildFakeHa(int role, int send, int write)
{
    WriteFile("/tmp/fakeha.cpp", kFakeHa);
    MakeDirs("/usr/vemo/vemoha/lib");
    std::string out;
    vemo::RunOptions opt;
    // The compiler's messages are collected together with its errors, so a failed build shows its
    // reason in the test output.
    opt.output = &out;
    opt.merge_stderr = true;
    std::vector<std::string> argv = vemo::test::SharedLibraryCompiler();
    argv.insert(argv.end(), {"-DROLE=" + std::to_string(role), "-DSEND=" + std::to_string(send),
                             "-DWRITE=" + std::to_string(write), "-o", VEMO_HA_LIB_PATH, "/tmp/fakeha.cpp"});
    ASSERT_EQ(vemo::RunCommand(argv, opt), 0) << out;
    WriteFile("/etc.defaults/vemoinfo.conf", "support_ha=\"yes\"\n");
    WriteFile("/etc/vemoinfo.conf", "runha=\"yes\"\n");
}

}  // namespace

TEST(EventLog, HaNodeRoles)
{
    // Role 1 writes, role 2 sends, role 3 writes and then sends, and role 0 does neither. Any
    // result other than 0 from the library, -1 or -2 here, becomes -1. "write 1 3" holds the
    // category and severity given to log_set1.
    struct Case {
        int role, send, write, ret;
        std::string events;
        std::string logged;
    } cases[] = {
        {1, 0, 0, 0, "write 1 3 Folder name too long: a|SYSTEM\n", ""},
        {2, 0, 0, 0, "send 1 3 Folder name too long: a|SYSTEM\n", ""},
        {3, 0, 0, 0, "write 1 3 Folder name too long: a|SYSTEM\nsend 1 3 Folder name too long: a|SYSTEM\n", ""},
        {3, -1, 0, -1, "write 1 3 Folder name too long: a|SYSTEM\nsend 1 3 Folder name too long: a|SYSTEM\n",
         "Failed to send syslog to remote node."},
        {1, 0, -2, -1, "write 1 3 Folder name too long: a|SYSTEM\n", "Failed to write syslog to database."},
        {0, 0, 0, 0, "", ""},
    };
    for (const Case &c : cases) {
        // Each case needs its own process: a library once loaded can stay in use, and the next
        // case builds another one under the same path.
        int status = RunInChild([&] {
            Prepare();
            BuildFakeHa(c.role, c.send, c.write);
            // The library only appends, so lines from the case before would otherwise be counted
            // again.
            unlink("/tmp/ha.events");
            LogDaemon daemon;
            SyslogCapture log;
            int ret = log_set1(1, 3, 0x11800D14, "a", "", "", "");
            // The local record is expected in every case, also when the HA part fails and the
            // return value is -1. For role 0 the events file is never made, and a missing file
            // counts as no events.
            bool ok = ret == c.ret && daemon.Records().size() == 1 &&
                      ReadFile("/tmp/ha.events").value_or("") == c.events &&
                      (c.logged.empty() || log.Contains(c.logged));
            // Checks made in the child reach the test only through its exit status, so they are
            // gathered into one result here.
            return ok ? 0 : 1;
        });
        EXPECT_EQ(status, 0) << "role " << c.role << " send " << c.send << " write " << c.write;
    }
}
