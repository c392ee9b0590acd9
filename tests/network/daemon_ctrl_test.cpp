// The FTP switch, the PPPoE settings, switch and connection state, and the
// dynamic-DNS daemon control, against fixture files and fake tools.
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testkit.h"
#include "vemo_daemon_ctrl.h"
#include "vlibc_error.h"

using namespace vemo::test;

namespace {

// Writes a fake tool that appends its own base name and arguments to one order file shared by the
// fakes of a test, so that a check can see which ran and in what sequence. The snippet comes after
// the recording: with "exit 1" the call is still logged and then fails, and without a snippet the
// tool succeeds.
void Recorder(const std::string &path, const std::string &snippet = "")
{
    std::string name = path.substr(path.rfind('/') + 1);
    WriteFile(path, "#!/bin/sh\necho " + name + " \"$@\" >> /tmp/rc.order\n" + snippet + "\nexit 0\n", 0755);
}

// A missing order file reads as empty, so comparing with "" means that no fake has run.
std::string Order() { return ReadFile("/tmp/rc.order").value_or(""); }

// Longer texts are cut to the field and terminated, so a test that needs a full field without a
// terminator has to fill it with memset afterwards.
PPPOE_CONF Conf(const char *eth, const char *user, const char *password)
{
    PPPOE_CONF c = {};
    snprintf(c.ETH, sizeof c.ETH, "%s", eth);
    snprintf(c.user, sizeof c.user, "%s", user);
    snprintf(c.password, sizeof c.password, "%s", password);
    return c;
}

}  // namespace

// The order file is never cleared here, so each check of it covers the whole run so far. The
// setting is written before the script is started, and a failed start does not undo it, unlike the
// PPPoE switch.
TEST(ServiceFtp, SwitchWritesTheSettingAndRunsTheScript)
{
    Recorder("/usr/vemo/etc/rc.d/S99ftpd.sh", "exit 1");
    WriteFile("/etc/vemoinfo.conf", "runftpd=\"no\"\n");
    EXPECT_EQ(service_ftp(1), 0);  // the script's exit status is not looked at
    EXPECT_EQ(ReadFile("/etc/vemoinfo.conf").value(), "runftpd=\"yes\"\n");
    EXPECT_EQ(service_ftp_is_enabled(), 1);
    EXPECT_EQ(service_ftp(0), 0);
    EXPECT_EQ(ReadFile("/etc/vemoinfo.conf").value(), "runftpd=\"no\"\n");
    EXPECT_EQ(Order(), "S99ftpd.sh start\nS99ftpd.sh stop\n");
    EXPECT_EQ(service_ftp_is_enabled(), 0);

    // Values other than 0 and 1 are refused before anything happens: the setting and the order
    // file are the same after the loop as before it.
    for (int bad : {2, -1}) {
        EXPECT_EQ(service_ftp(bad), -1);
        EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    }
    EXPECT_EQ(ReadFile("/etc/vemoinfo.conf").value(), "runftpd=\"no\"\n");
    EXPECT_EQ(Order(), "S99ftpd.sh start\nS99ftpd.sh stop\n");

    // A script that cannot be run fails the switch (the setting stays set).
    unlink("/usr/vemo/etc/rc.d/S99ftpd.sh");
    EXPECT_EQ(service_ftp(1), -1);
    EXPECT_EQ(service_ftp_is_enabled(), 1);
}

// The setting is compared without regard to case, and a missing settings file counts as switched
// off, not as an error.
TEST(ServiceFtp, RunningNeedsTheSettingAndAProcess)
{
    {
        WriteFile("/etc/vemoinfo.conf", "runftpd=\"YES\"\n");
        EXPECT_EQ(service_ftp_is_running(), 0);
        {
            FakeProcess ftpd("/usr/sbin/ftpd");
            EXPECT_EQ(service_ftp_is_running(), 1);
            EXPECT_EQ(service_ftp_running_get(), 1);
            // The process still runs from here on, so the zeros that follow come from the setting
            // alone.
            WriteFile("/etc/vemoinfo.conf", "runftpd=\"no\"\n");
            EXPECT_EQ(service_ftp_is_running(), 0);
            unlink("/etc/vemoinfo.conf");
            EXPECT_EQ(service_ftp_is_running(), 0);
            EXPECT_EQ(service_ftp_is_enabled(), 0);
        }
    }
}

// The user's hash is escaped in both files because a bare one can begin a comment there, while the
// secret keeps its own as it stands. Reading has to undo the escape. The old user's secret line is
// replaced, and lines of pppoe.conf that are not part of the record stay.
TEST(ServicePppoe, SettingsRoundTripWithEscapedHashAndPrivateSecrets)
{
    SyslogCapture log;
    WriteFile("/etc/ppp/pppoe.conf", "# PPPoE settings\nETH=eth9\nUSER=old\nDEMAND=no\n");
    // Starts out readable by others, so the mode check below shows that saving narrows it to 0600.
    WriteFile("/etc/ppp/pap-secrets", "old\t*\toldsecret\n", 0644);
    ASSERT_EQ(service_pppoe_conf_set(Conf("eth0", "a#b", "s3cr#t pass")), 0);
    EXPECT_EQ(ReadFile("/etc/ppp/pppoe.conf").value(), "# PPPoE settings\nETH=eth0\nUSER=a\\#b\nDEMAND=no\n");
    EXPECT_EQ(ReadFile("/etc/ppp/pap-secrets").value(), "a\\#b\t*\ts3cr#t pass\n");
    struct stat st;
    ASSERT_EQ(stat("/etc/ppp/pap-secrets", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_FALSE(Exists("/etc/ppp/pap-secrets.tmp"));

    PPPOE_CONF got;
    // Filled with junk so that a field the read leaves unset or unterminated fails the
    // comparisons.
    memset(&got, 'x', sizeof got);
    ASSERT_EQ(service_pppoe_conf_get(&got), 0);
    EXPECT_STREQ(got.ETH, "eth0");
    EXPECT_STREQ(got.user, "a#b");
    EXPECT_STREQ(got.password, "s3cr#t pass");

    // A secret of 31 characters fits; 32 do not and are refused, not cut.
    std::string fits(31, 'p');
    ASSERT_EQ(service_pppoe_conf_set(Conf("eth1", "me@isp", fits.c_str())), 0);
    ASSERT_EQ(service_pppoe_conf_get(&got), 0);
    EXPECT_EQ(std::string(got.password), fits);
    PPPOE_CONF tooLong = Conf("eth1", "me@isp", "");
    // Fills the whole field and leaves no terminator, which Conf cannot produce because it cuts.
    memset(tooLong.password, 'q', sizeof tooLong.password);
    EXPECT_EQ(service_pppoe_conf_set(tooLong), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    EXPECT_EQ(ReadFile("/etc/ppp/pap-secrets").value(), "me@isp\t*\t" + fits + "\n");

    // No secret ever reaches the log.
    for (const std::string &line : log.Lines()) {
        // The three needles belong to the three secrets used above; the last is the refused one,
        // so the error path must not log its argument either.
        EXPECT_EQ(line.find("s3cr"), std::string::npos) << line;
        EXPECT_EQ(line.find("ppppppp"), std::string::npos) << line;
        EXPECT_EQ(line.find("qqqqqqq"), std::string::npos) << line;
    }
}

// The cases cover shell characters, path parts, blanks and line breaks. A line break is the worst
// for the files: "u\nETH=x" would add a second ETH line to pppoe.conf, and the last password would
// add a line for root to pap-secrets.
TEST(ServicePppoe, RefusesSettingsThatWouldChangeTheFiles)
{
    WriteFile("/etc/ppp/pppoe.conf", "ETH=eth0\nUSER=ok\n");
    WriteFile("/etc/ppp/pap-secrets", "ok\t*\tpw\n", 0600);
    struct Case {
        const char *eth, *user, *password;
    } cases[] = {
        {"eth0;reboot", "u", "p"},      {"../eth0", "u", "p"},      {"", "u", "p"},        {"eth0 eth1", "u", "p"},
        {"eth0", "u$(reboot)", "p"},    {"eth0", "u`id`", "p"},     {"eth0", "u;id", "p"}, {"eth0", "u\nETH=x", "p"},
        {"eth0", "u\r", "p"},           {"eth0", "two words", "p"}, {"eth0", "u*", "p"},   {"eth0", "u\"", "p"},
        {"eth0", "u", "p\nroot\t*\tx"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.eth) + " / " + c.user);
        EXPECT_EQ(service_pppoe_conf_set(Conf(c.eth, c.user, c.password)), -1);
        EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    }
    PPPOE_CONF unterminated = Conf("eth0", "u", "p");
    memset(unterminated.ETH, 'e', sizeof unterminated.ETH);
    EXPECT_EQ(service_pppoe_conf_set(unterminated), -1);
    // Built afresh because the interface field was overfilled above; this way only the user field
    // can cause the refusal.
    unterminated = Conf("eth0", "u", "p");
    memset(unterminated.user, 'u', sizeof unterminated.user);
    EXPECT_EQ(service_pppoe_conf_set(unterminated), -1);
    EXPECT_EQ(ReadFile("/etc/ppp/pppoe.conf").value(), "ETH=eth0\nUSER=ok\n");
    EXPECT_EQ(ReadFile("/etc/ppp/pap-secrets").value(), "ok\t*\tpw\n");
    // Names the kernel takes pass.
    EXPECT_EQ(service_pppoe_conf_set(Conf("eth0.100", "user.name-1_x@isp.example", "p w")), 0);
}

TEST(ServicePppoe, GetReadsWhatIsThere)
{
    PPPOE_CONF got;
    EXPECT_EQ(service_pppoe_conf_get(nullptr), -1);
    // No pppoe.conf, or no ETH in it: failure.
    EXPECT_EQ(service_pppoe_conf_get(&got), -1);
    WriteFile("/etc/ppp/pppoe.conf", "USER=u\n");
    EXPECT_EQ(service_pppoe_conf_get(&got), -1);
    // Without USER only the interface.
    WriteFile("/etc/ppp/pppoe.conf", "ETH=eth1\n");
    ASSERT_EQ(service_pppoe_conf_get(&got), 0);
    EXPECT_STREQ(got.ETH, "eth1");
    EXPECT_STREQ(got.user, "");
    EXPECT_STREQ(got.password, "");
    // The user's line is found past comments and other clients; a user
    // without a line gets empty fields; a missing secrets file fails.
    WriteFile("/etc/ppp/pppoe.conf", "ETH=eth1\nUSER=bob\n");
    // "bobby" guards against matching by prefix, and the commented line against matching inside
    // comments. The matching line has quotes, an inner blank and a trailing one; only the inner
    // blank belongs to the secret.
    WriteFile("/etc/ppp/pap-secrets", "# bob * commented\nbobby\t*\tnot-this\n\"bob\" * \"the secret\" \n", 0600);
    ASSERT_EQ(service_pppoe_conf_get(&got), 0);
    EXPECT_STREQ(got.user, "bob");
    EXPECT_STREQ(got.password, "the secret");
    WriteFile("/etc/ppp/pap-secrets", "alice\t*\tx\n", 0600);
    // Succeeds with the interface alone: the user is blanked as well, although pppoe.conf names
    // bob.
    ASSERT_EQ(service_pppoe_conf_get(&got), 0);
    EXPECT_STREQ(got.ETH, "eth1");
    EXPECT_STREQ(got.user, "");
    EXPECT_STREQ(got.password, "");
    // A stored secret longer than the record holds is not handed out cut.
    WriteFile("/etc/ppp/pap-secrets", "bob\t*\t" + std::string(40, 'z') + "\n", 0600);
    EXPECT_EQ(service_pppoe_conf_get(&got), -1);
    EXPECT_STREQ(got.password, "");
    unlink("/etc/ppp/pap-secrets");
    EXPECT_EQ(service_pppoe_conf_get(&got), -1);
}

// An exit status of 19 is passed on as it is, while 1 comes back as 255.
TEST(ServicePppoe, EnablePutsTheSwitchBackWhenTheToolFails)
{
    WriteFile("/etc/vemoinfo.conf", "pppoe_enable=\"no\"\n");
    Recorder("/usr/sbin/adsl-stop");
    struct Case {
        const char *snippet;
        int result;
        const char *setting;
    } cases[] = {
        {"", 0, "yes"},
        {"exit 19", 19, "no"},
        {"exit 1", 255, "no"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.snippet);
        Recorder("/usr/sbin/adsl-start", c.snippet);
        EXPECT_EQ(service_pppoe_enable(1), c.result);
        // The first case leaves "yes" behind, so the second starts from "yes" and still ends at
        // "no": a failed start writes "no" and does not bring back the earlier value.
        EXPECT_EQ(ReadFile("/etc/vemoinfo.conf").value(), std::string("pppoe_enable=\"") + c.setting + "\"\n");
    }
    EXPECT_EQ(service_pppoe_enable(0), 0);
    EXPECT_EQ(ReadFile("/etc/vemoinfo.conf").value(), "pppoe_enable=\"no\"\n");
    EXPECT_EQ(Order(), "adsl-start\nadsl-start\nadsl-start\nadsl-stop\n");

    SyslogCapture log;
    EXPECT_EQ(service_pppoe_enable(2), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    EXPECT_TRUE(log.Contains("Invaild Argument ((op == 1 || op == 0))=[2]")) << log.Joined();
}

// Being connected takes both the setting and a running adsl-connect. The plain query leaves the
// setting alone; the reset form writes "no" when there is no connection.
TEST(ServicePppoe, ConnectionStateFollowsTheConnectProcess)
{
    {
        Recorder("/usr/sbin/adsl-stop");
        WriteFile("/etc/vemoinfo.conf", "pppoe_enable=\"yes\"\n");
        EXPECT_EQ(service_pppoe_is_connected(0), 0);
        EXPECT_EQ(ReadFile("/etc/vemoinfo.conf").value(), "pppoe_enable=\"yes\"\n");
        EXPECT_EQ(service_pppoe_is_connected_reset(), 0);
        EXPECT_EQ(ReadFile("/etc/vemoinfo.conf").value(), "pppoe_enable=\"no\"\n");
        // With no connect process there is nothing to end, so adsl-stop has not been called
        // although the setting is now "no".
        EXPECT_EQ(Order(), "");

        FakeProcess connect("/usr/sbin/adsl-connect");
        // Switched off while a connection runs: it is ended.
        EXPECT_EQ(service_pppoe_is_connected(0), 0);
        EXPECT_EQ(Order(), "adsl-stop\n");
        WriteFile("/etc/vemoinfo.conf", "pppoe_enable=\"Yes\"\n");
        // The reset argument changes nothing while the connection is up, so the setting keeps even
        // its spelling.
        EXPECT_EQ(service_pppoe_is_connected(1), 1);
        EXPECT_EQ(ReadFile("/etc/vemoinfo.conf").value(), "pppoe_enable=\"Yes\"\n");
        WriteFile("/etc/vemoinfo.conf", "other=\"1\"\n");
        // A settings file without the key counts as off, but a missing file is an error, unlike in
        // the FTP check.
        EXPECT_EQ(service_pppoe_is_connected(0), 0);
        unlink("/etc/vemoinfo.conf");
        EXPECT_EQ(service_pppoe_is_connected(0), -1);
    }
}

// Any local user can run a program under the name of root's daemons: such a
// process is neither the connection nor the FTP server, and is not stopped.
TEST(ServicePppoe, AnotherUsersProcessOfTheNameIsNotTheService)
{
    Recorder("/usr/sbin/adsl-stop");
    FakeProcess connect("/usr/sbin/adsl-connect", kOtherUid);
    FakeProcess ftpd("/usr/sbin/ftpd", kOtherUid);
    WriteFile("/etc/vemoinfo.conf", "pppoe_enable=\"yes\"\nrunftpd=\"yes\"\n");
    EXPECT_EQ(service_pppoe_is_connected(0), 0);
    EXPECT_EQ(service_ftp_is_running(), 0);
    // With the setting off, a connect process of root would be stopped, as the test above shows;
    // the empty order file proves this one is left alone.
    WriteFile("/etc/vemoinfo.conf", "pppoe_enable=\"no\"\n");
    EXPECT_EQ(service_pppoe_is_connected(0), 0);
    EXPECT_EQ(Order(), "");
}

// A result of 1 means the action went through, 0 that there was no daemon to act on, and -1 that
// it failed. Start and restart need no running daemon, and both call the script with "restart".
TEST(ServiceDdns, ActsOnlyOnARunningDaemonWhereItMust)
{
    {
        Recorder("/usr/vemo/etc/rc.d/S09DDNS.sh");
        EXPECT_EQ(service_ddns_daemon_action(NET_SERVICE_STOP), 0);
        EXPECT_EQ(service_ddns_daemon_action(NET_SERVICE_RELOAD), 0);
        // An action outside the named ones returns 1 but runs no script.
        EXPECT_EQ(service_ddns_daemon_action(static_cast<NET_SERVICE_ACTION>(0)), 1);
        EXPECT_EQ(Order(), "");
        EXPECT_EQ(service_ddns_daemon_action(NET_SERVICE_START), 1);
        EXPECT_EQ(service_ddns_daemon_action(NET_SERVICE_RESTART), 1);
        EXPECT_EQ(Order(), "S09DDNS.sh restart\nS09DDNS.sh restart\n");

        SyslogCapture log;
        FakeProcess ddnsd("/usr/vemo/sbin/ddnsd");
        // The script is a fake that only records the call, so ddnsd survives this stop and is
        // still there for the reload steps.
        EXPECT_EQ(service_ddns_daemon_action(NET_SERVICE_STOP), 1);
        EXPECT_EQ(Order(), "S09DDNS.sh restart\nS09DDNS.sh restart\nS09DDNS.sh stop\n");
        // Reload: heartbeatd's signal may fail; ddnsd's may not.
        EXPECT_EQ(service_ddns_daemon_action(NET_SERVICE_RELOAD), -1);
        EXPECT_TRUE(log.Contains("failed to [")) << log.Joined();
        EXPECT_TRUE(log.Contains("Failed to do action 4 on DDNS daemon")) << log.Joined();
        WriteFile("/var/run/ddnsd.pid", std::to_string(ddnsd.Pid()) + "\n");
        EXPECT_EQ(service_ddns_daemon_action(NET_SERVICE_RELOAD), 1);
        int status = 0;
        // The fake daemon is a child of the test, so waiting for it tells how it ended. Death by
        // SIGHUP shows that reload sent that signal to the pid in the file.
        ASSERT_EQ(waitpid(ddnsd.Pid(), &status, 0), ddnsd.Pid());
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP);

        Recorder("/usr/vemo/etc/rc.d/S09DDNS.sh", "exit 3");
        // The script's exit status counts here, unlike for FTP: 3 goes to the log and the caller
        // gets -1.
        EXPECT_EQ(service_ddns_daemon_action(NET_SERVICE_RESTART), -1);
        EXPECT_TRUE(log.Contains("Failed to do action 3 on DDNS daemon, return value=3")) << log.Joined();
    }
}
