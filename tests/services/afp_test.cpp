// AFP transports from fixture afpd.conf files, the AFP daemon check, and
// the Time Machine share with the avahi restart that follows it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testkit.h"
#include "vemo_afp.h"
#include "vlibc_error.h"
#include "vlibc_file.h"
#include "vlibc_lock.h"

using namespace vemo::test;

namespace {

using Strings = std::vector<std::string>;

// The result is ignored and the buffer starts empty, so a key that is absent and a key with an
// empty value look alike to the tests.
std::string Key(const char *key)
{
    char value[600] = "";
    VLIBCFileGetKeyValue("/etc/vemoinfo.conf", key, value, sizeof value, 0);
    return value;
}

FakeTool Avahi() { return InstallFakeTool("/usr/vemo/etc/rc.d/S99avahi.sh"); }

}  // namespace

TEST(AfpNetwork, TransportsOfTheFirstLine)
{
    // TCP counts 1 and DDP counts 2, so both give 3, and -1 means failure. The rows fit a line
    // read by position: a name, then the TCP word, then the DDP word. Swapping the two options
    // therefore gives 0, and a first line with fewer than three words gives -1.
    struct Case {
        const char *conf;
        int bits;
    } cases[] = {
        {"- -tcp -noddp -uamlist uams_dhx.so\n", 1},
        {"- -tcp -ddp\n", 3},
        {"\"Box\"\t-notcp\t-ddp\n", 2},
        {"- -tcpx -ddpx -transall\n", 0},
        {"- -ddp -tcp\n", 0},
        {"  -  -tcp  -ddp  \n-notcp\n", 3},
        {"- -tcp\n-ddp\n", -1},
        {"- -tcp", -1},
        {"", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.conf);
        WriteFile(AFPD_CONF, c.conf);
        EXPECT_EQ(afputil_query_network(), c.bits);
    }
    // Only the first 255 characters of the first line are read.
    WriteFile(AFPD_CONF, std::string(300, 'x') + " -tcp -ddp\n");
    // The 300 x characters push both options past the cut, leaving a single word; without the
    // limit the answer would be 3.
    EXPECT_EQ(afputil_query_network(), -1);

    unlink(AFPD_CONF);
    // The code is cleared so that the one checked below must come from this query and not from a
    // failure in the loop above.
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(afputil_query_network(), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0900);

    // The lock is given back on every path: a writer may take it now.
    EXPECT_EQ(VLIBCFileLock(FILE_LOCK_APPLE | FILE_LOCK_EXCLUSIVE, 0), 0);
    // The check took the lock itself, so it has to give it up again.
    VLIBCFileUnlock(FILE_LOCK_APPLE);
}

TEST(AfpNetwork, WaitsForTheWriterOfAfpdConf)
{
    // The file is valid and would give 3, so a failure below can come from the lock alone.
    WriteFile(AFPD_CONF, "- -tcp -ddp\n");
    BackgroundChild writer([] { return VLIBCFileLock(FILE_LOCK_APPLE | FILE_LOCK_EXCLUSIVE, 0); });
    // The query must not start before the writer holds the lock, or it could succeed by winning
    // the race.
    ASSERT_TRUE(writer.Ready());
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(afputil_query_network(), -1);
    // A held lock has its own error code, different from the 0x0900 of an absent file, so callers
    // can tell the two apart.
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0400);
    writer.Stop();
    // The same file is readable once the writer is gone, so the earlier failure left nothing
    // behind that blocks a retry.
    EXPECT_EQ(afputil_query_network(), 3);
}

TEST(AfpDaemon, RunsWhenEnabledAndAlive)
{
    // A real child that just sleeps provides a live process id for the pid file. It leaves through
    // _exit so that it does not run the exit handlers copied from the test process.
    pid_t daemon = fork();
    if (daemon == 0) {
        pause();
        _exit(0);
    }
    // Both conditions are needed: the setting and a live process. "whatever" counts as enabled,
    // while "no" in either case, an empty value and an absent key do not; the last row is enabled
    // but has no pid file.
    struct Case {
        const char *info;
        bool pidFile;
        int running;
    } cases[] = {
        {"runafp=\"yes\"\n", true, 1},  {"runafp=\"whatever\"\n", true, 1}, {"runafp=\"no\"\n", true, 0},
        {"runafp=\"NO\"\n", true, 0},   {"other=\"1\"\n", true, 0},         {"runafp=\"\"\n", true, 0},
        {"runafp=\"yes\"\n", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.info);
        WriteFile("/etc/vemoinfo.conf", c.info);
        if (c.pidFile) WriteFile(AFPD_PID_FILE, std::to_string(daemon) + "\n");
        else unlink(AFPD_PID_FILE);
        EXPECT_EQ(afputil_is_running(), c.running);
    }
    WriteFile("/etc/vemoinfo.conf", "runafp=\"yes\"\n");
    WriteFile(AFPD_PID_FILE, std::to_string(daemon) + "\n");
    kill(daemon, SIGKILL);
    // Until it is waited for, a killed child remains as a zombie, and its process id still exists.
    // Reaping it makes the pid file really stale before the last check.
    waitpid(daemon, nullptr, 0);
    EXPECT_EQ(afputil_is_running(), 0);
}

TEST(TimeMachine, Get)
{
    // The old contents show whether the call writes the buffer even when it finds no share.
    char buf[64] = "junk";
    WriteFile("/etc/vemoinfo.conf", "time_machine_share=\"Backups\"\n");
    EXPECT_EQ(afputil_time_machine_get(buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "Backups");
    // A name cut to the buffer would name another share.
    VLIBCErrorStateSetCode(0);
    // "Backups" has seven characters and needs eight bytes. Size 7 fails and empties the buffer;
    // size 8 below succeeds.
    EXPECT_EQ(afputil_time_machine_get(buf, 7), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0100);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(afputil_time_machine_get(buf, 8), 1);

    // An empty value and an absent key mean the same: 0 for no share set, with the buffer emptied,
    // as against 1 for found and -1 for failure.
    for (const char *info : {"time_machine_share=\"\"\n", "other=\"1\"\n"}) {
        strcpy(buf, "junk");
        WriteFile("/etc/vemoinfo.conf", info);
        EXPECT_EQ(afputil_time_machine_get(buf, sizeof buf), 0);
        EXPECT_STREQ(buf, "");
    }
    SyslogCapture log;
    // An absent file is a failure, unlike an absent key in a file that can be read.
    unlink("/etc/vemoinfo.conf");
    EXPECT_EQ(afputil_time_machine_get(buf, sizeof buf), -1);
    EXPECT_TRUE(log.Contains("Failed to VLIBCFileGetKeyValue 'time_machine_share', errno=0x900")) << log.Joined();
    for (int size : {0, -1}) {
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(afputil_time_machine_get(buf, size), -1);
        EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    }
    EXPECT_EQ(afputil_time_machine_get(nullptr, 10), -1);
    EXPECT_TRUE(log.Contains("bad parameters"));
}

TEST(TimeMachine, SetFollowsRenamesOfTheShare)
{
    FakeTool avahi = Avahi();
    // The unrelated key is there to show that setting the share keeps the other lines.
    WriteFile("/etc/vemoinfo.conf", "hostname=\"box\"\n");

    // No name to match: set.
    EXPECT_EQ(afputil_time_machine_set(nullptr, "TM"), 0);
    EXPECT_EQ(Key("time_machine_share"), "TM");
    EXPECT_EQ(Key("time_machine_share_map"), "TM");
    EXPECT_EQ(Key("hostname"), "box");
    EXPECT_EQ(avahi.CommandLines(), (Strings{"restart"}));

    // The present share renamed, case ignored.
    EXPECT_EQ(afputil_time_machine_set("tm", "tm2"), 0);
    EXPECT_EQ(Key("time_machine_share"), "tm2");
    EXPECT_EQ(Key("time_machine_share_map"), "tm2");
    EXPECT_EQ(avahi.CommandLines().size(), 2u);

    // Another share renamed: nothing changes, avahi stays.
    EXPECT_EQ(afputil_time_machine_set("other", "x"), 0);
    EXPECT_EQ(Key("time_machine_share"), "tm2");
    EXPECT_EQ(avahi.CommandLines().size(), 2u);

    // Case is ignored beyond ASCII too.
    WriteFile("/etc/vemoinfo.conf", "time_machine_share=\"Sauvegarde Été\"\n");
    // In UTF-8 the letters É and é are different two-byte sequences, so a comparison that folds
    // ASCII alone would miss this match.
    EXPECT_EQ(afputil_time_machine_set("SAUVEGARDE ÉTÉ", "Neu"), 0);
    EXPECT_EQ(Key("time_machine_share"), "Neu");

    // No share set yet and a name to match: nothing to follow.
    WriteFile("/etc/vemoinfo.conf", "time_machine_share=\"\"\n");
    // The record is cleared here so that the empty check below covers just the calls that follow.
    avahi.Clear();
    // An empty old name equals the empty stored value, yet it is no match. It also differs from a
    // null one, which would set the share.
    EXPECT_EQ(afputil_time_machine_set("", "x"), 0);
    EXPECT_EQ(afputil_time_machine_set("tm", "x"), 0);
    EXPECT_EQ(Key("time_machine_share"), "");
    EXPECT_TRUE(avahi.Calls().empty());

    SyslogCapture log;
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(afputil_time_machine_set("tm", nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    EXPECT_TRUE(log.Contains("bad parameters"));

    // A name that would add a line is refused by the settings writer.
    EXPECT_EQ(afputil_time_machine_set(nullptr, "evil\"\nrunafp=\"yes"), -1);
    EXPECT_TRUE(log.Contains("Failed to VLIBCINFOSetKeyValue 'time_machine_share'"));
    // This file never had a runafp line, so an empty result shows that the text after the quote
    // did not become a setting.
    EXPECT_EQ(Key("runafp"), "");
    // No restart follows when the setting could not be written.
    EXPECT_TRUE(avahi.Calls().empty());

    unlink("/etc/vemoinfo.conf");
    // Even without a name to compare, the present share is read first, so an absent file fails at
    // that step.
    EXPECT_EQ(afputil_time_machine_set(nullptr, "TM"), -1);
    EXPECT_TRUE(log.Contains("Failed to get time machine share, errno=0x[900]")) << log.Joined();
}

TEST(TimeMachine, DeleteClearsOnlyItsShare)
{
    FakeTool avahi = Avahi();
    WriteFile("/etc/vemoinfo.conf", "time_machine_share=\"TM\"\ntime_machine_share_map=\"TM\"\n");
    EXPECT_EQ(afputil_time_machine_del("Photos"), 0);
    EXPECT_EQ(Key("time_machine_share"), "TM");
    EXPECT_TRUE(avahi.Calls().empty());

    EXPECT_EQ(afputil_time_machine_del("tm"), 0);
    EXPECT_EQ(Key("time_machine_share"), "");
    // Deleting clears the share but leaves the map entry with the old name, whereas setting writes
    // both.
    EXPECT_EQ(Key("time_machine_share_map"), "TM");
    EXPECT_EQ(avahi.CommandLines(), (Strings{"restart"}));

    // Nothing set: nothing to clear.
    EXPECT_EQ(afputil_time_machine_del("TM"), 0);
    EXPECT_EQ(avahi.CommandLines().size(), 1u);

    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(afputil_time_machine_del(nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    unlink("/etc/vemoinfo.conf");
    // With no settings file the present share cannot be read, which is a failure and not "nothing
    // to clear".
    EXPECT_EQ(afputil_time_machine_del("TM"), -1);
}
