// FTP and SFTP settings from fixture /etc/vemoinfo.conf and
// ftpchroot.conf files, and the SFTP service actions with fake tools and
// fake daemon processes.
#include <dirent.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testkit.h"
#include "vemo_ftp_settings.h"
#include "vlibc_error.h"
#include "vlibc_proc.h"

using namespace vemo::test;

namespace {

using Strings = std::vector<std::string>;

// Each call replaces the whole file: keys from an earlier Info() are gone, and the tests for
// missing keys and defaults depend on that.
void Info(const std::string &text) { WriteFile("/etc/vemoinfo.conf", text); }

// Copies the entries into std::string, so the result stays usable after the list is freed. A null
// list gives an empty vector, the same as a list with no entries.
Strings Items(const SzList *list)
{
    Strings out;
    for (int i = 0; list && i < list->nItem; i++) out.push_back(VLIBCSzListGet(list, i));
    return out;
}

// A process whose command line's first argument is `title`.
class Titled {
public:
    // Forks and runs /bin/sleep with the title as argv[0], which is what /proc shows as the start
    // of the command line. The sleep ends by itself after 60 seconds, so a test that dies early
    // leaves nothing behind for long.
    explicit Titled(const std::string &title)
    {
        pid_ = fork();
        if (pid_ == 0) {
            execl("/bin/sleep", title.c_str(), "60", (char *)nullptr);
            // Reached when exec fails. The child must leave here with _exit, or it would go on
            // running the test body as a second copy of the test program.
            _exit(127);
        }
        // Wait until the new command line shows.
        std::string path = "/proc/" + std::to_string(pid_) + "/cmdline";
        // Between fork and exec the child still shows the test program's own command line, and a
        // search by title would miss it. The wait is at most 100 rounds of 10 ms, about one
        // second, and then the constructor returns without reporting an error.
        for (int i = 0; i < 100; i++) {
            std::string cmd = ReadFile(path).value_or("");
            if (cmd.compare(0, title.size(), title) == 0) break;
            usleep(10000);
        }
    }
    ~Titled() { Stop(); }
    // The signal that ended it (SIGKILL when it was still alive).
    int Stop()
    {
        // A second call, such as the destructor's after an explicit Stop(), returns the remembered
        // signal. The check also covers a failed fork: kill() with pid -1 would signal every
        // process the test may signal.
        if (pid_ <= 0) return signal_;
        // Gives a signal sent just before, such as the SIGHUP of a reload, 100 ms to end the
        // process. If it did, the child is a zombie by now, the SIGKILL below changes nothing, and
        // waitpid still reports SIGHUP.
        struct timespec ts = {0, 100 * 1000 * 1000};
        nanosleep(&ts, nullptr);
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        // A process that exited by itself gives 0, which is no signal number.
        signal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        return signal_;
    }

private:
    pid_t pid_ = -1;
    int signal_ = 0;
};

// True when a process other than this test's children carries the title
// parts; the tests that signal by title do not run next to one.
bool ForeignSftpd()
{
    // The scan does not tell the test's own children apart, so callers run it before they create a
    // Titled process. If /proc cannot be opened the loop ends at once and the answer is false.
    DIR *d = opendir("/proc");
    bool found = false;
    while (dirent *e = d ? readdir(d) : nullptr) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
        std::string cmd = ReadFile(std::string("/proc/") + e->d_name + "/cmdline").value_or("");
        // The text must stand at the very start and include the colon. A daemon titled plain
        // "sftpd" is not found here, which is why the IsRunning test also asks
        // VLIBCProcIsProcAlive.
        if (cmd.rfind("sftpd:", 0) == 0) found = true;
    }
    if (d) closedir(d);
    return found;
}

// Values differ from the defaults where that is possible, for example port 2121 instead of 21.
// "YES" and "yes" are mixed because the switches are read without regard to case. The SFTP test
// appends its own keys to this text, since both services share the anonymous, chroot and transfer
// log settings.
const char kFullInfo[] =
    "ftpport=\"2121\"\n"
    "ftp_trans_ext_ip=\"YES\"\n"
    "ftpflowcontrol=\"yes\"\n"
    "ftpmaxuploadrate=\"1000\"\n"
    "ftpmaxdownloadrate=\"2000\"\n"
    "ftpanonymouslogin=\"yes\"\n"
    "ftpanonymouschroot=\"no\"\n"
    "ftpanonymousroot=\"/volume1/public\"\n"
    "ftplowport=\"55536\"\n"
    "ftphighport=\"55599\"\n"
    "runftpd=\"yes\"\n"
    "ftpenablessl=\"onlysecure\"\n"
    "ftpsupportutf8=\"yes\"\n"
    "ftpmaxconnperip=\"8\"\n"
    "ftpxferlog=\"yes\"\n"
    "ftp_enable_fxp=\"yes\"\n"
    "ftpUserChroot=\"yes\"\n";

}  // namespace

TEST(FtpConfig, ReadsEveryField)
{
    Info(kFullInfo);
    FTP_CONFIG c;
    // The filler makes a field that the call forgets to write show up as garbage, which matters
    // most for the fields expected to be 0.
    memset(&c, 0x5A, sizeof c);
    ASSERT_EQ(ftputil_ftp_config_get(&c), 0);
    EXPECT_STREQ(c.szPort, "2121");
    EXPECT_STREQ(c.szAnonymousRoot, "/volume1/public");
    EXPECT_EQ(c.externalIP, 1);
    EXPECT_EQ(c.flowControl, 1);
    EXPECT_EQ(c.maxUploadRate, 1000);
    EXPECT_EQ(c.maxDownloadRate, 2000);
    EXPECT_EQ(c.anonymousLogin, 1);
    EXPECT_EQ(c.anonymousChroot, 0);
    EXPECT_EQ(c.lowPort, 55536);
    EXPECT_EQ(c.highPort, 55599);
    EXPECT_EQ(c.sslMode, FTP_SSL_SECURE_ONLY);
    EXPECT_EQ(c.utf8, 1);
    EXPECT_EQ(c.maxConnPerIP, 8);
    EXPECT_EQ(c.xferLog, 1);
    EXPECT_EQ(c.fxp, 1);
    EXPECT_EQ(c.userChroot, 1);

    // Missing keys read as empty: port 21, everything else off.
    Info("other=\"1\"\n");
    // Filled again, or the values of the first read could pass for the defaults.
    memset(&c, 0x5A, sizeof c);
    ASSERT_EQ(ftputil_ftp_config_get(&c), 0);
    EXPECT_STREQ(c.szPort, "21");
    EXPECT_STREQ(c.szAnonymousRoot, "");
    EXPECT_EQ(c.anonymousLogin, 0);
    EXPECT_EQ(c.maxUploadRate, 0);
    // Without runftpd="yes" the mode is 0. With it and no SSL key at all it would be 3, as the
    // SslMode cases show.
    EXPECT_EQ(c.sslMode, 0);
    EXPECT_EQ(c.userChroot, 0);
}

TEST(FtpConfig, FailedReadsStopTheCall)
{
    // A value too long for its field ends the call; what was read stays.
    Info("ftpport=\"2121\"\nftpflowcontrol=\"yes\"\nftpanonymousroot=\"/" + std::string(600, 'r') +
         "\"\nftplowport=\"5\"\n");
    FTP_CONFIG c;
    memset(&c, 0x5A, sizeof c);
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(ftputil_ftp_config_get(&c), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0100);
    EXPECT_STREQ(c.szPort, "2121");
    EXPECT_EQ(c.flowControl, 1);
    // The file says 5 and the filler was 0x5A, so 0 means two things: the record is cleared before
    // reading starts, and the keys after the overlong root are not reached.
    EXPECT_EQ(c.lowPort, 0);

    // Nine characters are already too many for the port field, so the call fails at this key as
    // well.
    Info("ftpport=\"123456789\"\n");
    EXPECT_EQ(ftputil_ftp_config_get(&c), -1);

    // SSL and FXP keys are only looked at for a value.
    Info("ftpenablessl=\"" + std::string(100, 'x') + "\"\nftp_enable_fxp=\"" + std::string(100, 'y') +
         "\"\nftpUserChroot=\"yes\"\n");
    EXPECT_EQ(ftputil_ftp_config_get(&c), 0);
    // userChroot is still read after the two overlong values, which shows that they did not end
    // the call.
    EXPECT_EQ(c.userChroot, 1);

    unlink("/etc/vemoinfo.conf");
    // A missing file gives 0x0900, so a caller can tell it from the 0x0100 of a value that is too
    // long.
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(ftputil_ftp_config_get(&c), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0900);
    EXPECT_EQ(ftputil_ftp_config_get(nullptr), -1);
}

TEST(FtpConfig, SslMode)
{
    struct Case {
        const char *keys;
        int mode;
    } cases[] = {
        {"ftpenablessl=\"both\"\nrunftpd=\"no\"\n", 0},
        {"ftpenablessl=\"both\"\n", 0},
        {"ftpenablessl=\"both\"\nrunftpd=\"yes\"\n", 3},
        {"ftpenablessl=\"nosecure\"\nrunftpd=\"yes\"\n", 1},
        {"ftpenablessl=\"onlysecure\"\nrunftpd=\"YES\"\n", 2},
        {"ftpenablessl=\"sometimes\"\nrunftpd=\"yes\"\n", 0},
        {"runftpd=\"yes\"\nftponlyssl=\"Yes\"\n", 2},
        {"runftpd=\"yes\"\nftponlyssl=\"no\"\n", 3},
        {"runftpd=\"yes\"\n", 3},
        {"ftponlyssl=\"yes\"\n", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys);
        Info(c.keys);
        FTP_CONFIG cfg;
        ASSERT_EQ(ftputil_ftp_config_get(&cfg), 0);
        EXPECT_EQ(cfg.sslMode, c.mode);
    }
}

// The accepted range is 1 to 7200. Values outside it, and text such as "abc", fall back to 300 and
// are logged, while a missing or empty value gives 300 silently.
TEST(FtpSettings, TimeoutAndSwitches)
{
    struct Case {
        const char *value;  // NULL: no key
        int timeout;
        bool logged;
    } cases[] = {
        {nullptr, 300, false}, {"", 300, false}, {"0", 300, true},   {"7201", 300, true},
        {"7200", 7200, false}, {"1", 1, false},  {"abc", 300, true}, {"-5", 300, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(none)");
        // Created anew for each case, so a message logged by an earlier case cannot satisfy this
        // one.
        SyslogCapture log;
        // The null case still writes a file, one without the key, so it tests a missing key and
        // not a missing file; the latter comes at the end of the test.
        Info(c.value ? std::string("ftptimeout=\"") + c.value + "\"\n" : "x=\"1\"\n");
        EXPECT_EQ(ftputil_ftp_timeout_get(), c.timeout);
        EXPECT_EQ(log.Contains("FTP timeout setting 300 is out of range, set it to default value "
                               "to run ftpd."),
                  c.logged)
            << log.Joined();
    }

    Info("ftp_enable_fips=\"YES\"\nftp_enable_ascii_mode=\"yes\"\nftp_enable_umask=\"yes\"\n");
    EXPECT_EQ(ftputil_ftp_fips_enabled(), 1);
    EXPECT_EQ(ftputil_ftp_ascii_mode_enabled(), 1);
    EXPECT_EQ(ftputil_ftp_umask_enabled(), 1);
    // The umask key is left out here, so its 0 below comes from a missing key and not from "no".
    Info("ftp_enable_fips=\"no\"\nftp_enable_ascii_mode=\"no\"\n");
    EXPECT_EQ(ftputil_ftp_fips_enabled(), 0);
    EXPECT_EQ(ftputil_ftp_ascii_mode_enabled(), 0);
    EXPECT_EQ(ftputil_ftp_umask_enabled(), 0);
    unlink("/etc/vemoinfo.conf");
    // Without the file this switch reports -1, while the ASCII switch falls back to 0 and the
    // timeout to 300. A caller that tests the FIPS result as a plain truth value would take the
    // error for "on".
    EXPECT_EQ(ftputil_ftp_fips_enabled(), -1);
    EXPECT_EQ(ftputil_ftp_ascii_mode_enabled(), 0);
    EXPECT_EQ(ftputil_ftp_timeout_get(), 300);
}

// The number of ports is high - low + 1 and follows maxservices: 512 gives 32 ports (55536 to
// 55567), 128 gives 8 (55536 to 55543). With 31 the range is empty, which shows as a high end one
// below the low end. A missing key or file gives the same range as 128.
TEST(FtpSettings, DefaultPassivePorts)
{
    struct Case {
        const char *defaults;  // NULL: no file
        int low, high;
    } cases[] = {
        {"maxservices=\"512\"\n", 55536, 55567},
        {"maxservices=\"128\"\n", 55536, 55543},
        {"maxservices=\"31\"\n", 55536, 55535},
        {"other=\"1\"\n", 55536, 55543},
        {nullptr, 55536, 55543},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.defaults ? c.defaults : "(no file)");
        if (c.defaults) WriteFile("/etc.defaults/vemoinfo.conf", c.defaults);
        else unlink("/etc.defaults/vemoinfo.conf");
        int range[2] = {-1, -1};
        ASSERT_EQ(ftputil_default_pasv_port_get(range), 0);
        EXPECT_EQ(range[0], c.low);
        EXPECT_EQ(range[1], c.high);
    }
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(ftputil_default_pasv_port_get(nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
}

TEST(FtpChrootUsers, LocalAndDomainNames)
{
    // The file covers the parsing rules at once: lines starting with # and blank lines are
    // skipped, and the last name counts although no newline follows it.
    WriteFile(FTP_CHROOT_CONF, "alice\n#carl\n\nDOM\\bob\nzoe\ncarol");
    for (bool homes : {false, true}) {
        SCOPED_TRACE(homes);
        Info(std::string("enableduserhome=\"") + (homes ? "yes" : "no") + "\"\n");
        SzList *list = VLIBCSzListAlloc(1024);
        // The capital M would come first in plain byte order; without regard to case it belongs
        // between carol and zoe. The entry also shows that names already in the list are kept.
        VLIBCSzListPush(&list, "Mallory");
        int n = ftputil_chroot_user_enum(&list);
        Strings items = Items(list);
        // The return value is the size of the whole list, Mallory included, and not the number of
        // names added: 4 without user homes, 5 with them.
        EXPECT_EQ(n, static_cast<int>(items.size()));
        // Kept in case-insensitive order while names were added.
        Strings want = homes ? Strings{"alice", "carol", "Mallory", "zoe", "DOM\\bob"}
                             : Strings{"alice", "carol", "Mallory", "zoe"};
        EXPECT_EQ(items, want);
        EXPECT_EQ(list->sortType, SZLIST_UNSORTED);
        VLIBCSzListFree(list);
    }

    SzList *list = VLIBCSzListAlloc(1024);
    unlink(FTP_CHROOT_CONF);
    // No chroot file means no users and is not an error, unlike a file that exists but cannot be
    // read.
    EXPECT_EQ(ftputil_chroot_user_enum(&list), 0);
    EXPECT_EQ(list->sortType, SZLIST_UNSORTED);
    // A directory in the file's place makes the read fail even for root, whom permission bits
    // would not stop.
    MakeDirs(FTP_CHROOT_CONF);  // cannot be read
    EXPECT_EQ(ftputil_chroot_user_enum(&list), -1);
    EXPECT_EQ(list->sortType, SZLIST_UNSORTED);
    EXPECT_EQ(ftputil_chroot_user_enum(nullptr), -1);
    SzList *none = nullptr;
    EXPECT_EQ(ftputil_chroot_user_enum(&none), -1);
    VLIBCSzListFree(list);
}

TEST(SftpConfig, BasicFieldsAndChrootList)
{
    struct Case {
        const char *port;  // NULL: no key
        int want;
    } ports[] = {{nullptr, 22}, {"0", 22}, {"22", 22}, {"2222", 2222}};
    for (const Case &c : ports) {
        SCOPED_TRACE(c.port ? c.port : "(none)");
        // The port text is added after the shared settings, and the null case adds nothing, so the
        // key is really absent. Missing, "0" and "22" must all end as port 22.
        Info(std::string(kFullInfo) + "runsftp=\"yes\"\n" +
             (c.port ? std::string("sftpPort=\"") + c.port + "\"\n" : ""));
        SFTP_CONFIG s = {};
        ASSERT_EQ(ftputil_sftp_config_basic_get(&s), 0);
        EXPECT_EQ(s.port, c.want);
        EXPECT_EQ(s.enabled, 1);
        EXPECT_EQ(s.userChroot, 1);
        EXPECT_EQ(s.anonymousLogin, 1);
        EXPECT_EQ(s.anonymousChroot, 0);
        EXPECT_EQ(s.xferLog, 1);
        ASSERT_NE(s.szAnonymousRoot, nullptr);
        EXPECT_STREQ(s.szAnonymousRoot, "/volume1/public");
        // The basic read does not collect the users, so the pointer keeps the null of the zeroed
        // record.
        EXPECT_EQ(s.pChrootUsers, nullptr);
        ftputil_sftp_config_free(&s);
        EXPECT_EQ(s.szAnonymousRoot, nullptr);
    }

    // enableduserhome must be "yes" here, or the domain name DOM\bob would be dropped from the
    // list checked below.
    Info("runsftp=\"no\"\nenableduserhome=\"yes\"\n");
    WriteFile(FTP_CHROOT_CONF, "alice\nDOM\\bob\n");
    SFTP_CONFIG s = {};
    ASSERT_EQ(ftputil_sftp_config_get(SFTP_CONFIG_BASIC | SFTP_CONFIG_CHROOT_USERS, &s), 0);
    EXPECT_EQ(s.enabled, 0);
    EXPECT_EQ(s.szAnonymousRoot, nullptr);  // empty root: no copy
    EXPECT_EQ(Items(s.pChrootUsers), (Strings{"alice", "DOM\\bob"}));
    ftputil_sftp_config_free(&s);
    EXPECT_EQ(s.pChrootUsers, nullptr);
    ftputil_sftp_config_free(nullptr);

    // A list that cannot be read is left out; the call still succeeds.
    RemoveTree(FTP_CHROOT_CONF);
    MakeDirs(FTP_CHROOT_CONF);
    SyslogCapture log;
    ASSERT_EQ(ftputil_sftp_config_get(SFTP_CONFIG_CHROOT_USERS, &s), 0);
    EXPECT_EQ(s.pChrootUsers, nullptr);
    EXPECT_TRUE(log.Contains("Failed to get chroot user list. [0x")) << log.Joined();

    // Settings that cannot be read release the record.
    unlink("/etc/vemoinfo.conf");
    log.Clear();
    // A marker value: the 0 expected after the failed call shows that the record was reset and not
    // just left as it was.
    s.port = 99;
    EXPECT_EQ(ftputil_sftp_config_get(SFTP_CONFIG_BASIC, &s), -1);
    EXPECT_EQ(s.port, 0);
    EXPECT_TRUE(log.Contains("Failed to get ftp config. [0x0900")) << log.Joined();
    EXPECT_EQ(ftputil_sftp_config_get(SFTP_CONFIG_BASIC, nullptr), -1);
    EXPECT_TRUE(log.Contains("bad parameters"));

    // The file itself is readable this time, so the FTP part succeeds and the failure comes from
    // the 40-digit port, hence 0x0100 and not 0x0900.
    Info("sftpPort=\"" + std::string(40, '2') + "\"\n");
    EXPECT_EQ(ftputil_sftp_config_basic_get(&s), -1);
    EXPECT_TRUE(log.Contains("Failed to get sftpPort of vemoinfo.conf. [0x0100")) << log.Joined();
}

TEST(SftpService, StartStopRestartRunTheScript)
{
    FakeToolOptions fail;
    fail.status = 1;  // its exit status does not matter
    FakeTool script = InstallFakeTool("/usr/vemo/etc/rc.d/S99sftpd.sh", fail);
    EXPECT_EQ(ftputil_sftp_service(SFTP_SERVICE_START), 0);
    EXPECT_EQ(ftputil_sftp_service(SFTP_SERVICE_STOP), 0);
    EXPECT_EQ(ftputil_sftp_service(SFTP_SERVICE_RESTART), 0);
    EXPECT_EQ(script.CommandLines(), (Strings{"start", "stop", "restart"}));

    SyslogCapture log;
    for (int bad : {4, -1}) {
        EXPECT_EQ(ftputil_sftp_service(bad), -1);
        EXPECT_TRUE(log.Contains("Unknown action: " + std::to_string(bad)));
    }
    // Still the three calls from above, so an unknown action is turned down before the script is
    // started.
    EXPECT_EQ(script.CommandLines().size(), 3u);

    // A box without the script has no SFTP service to act on.
    unlink("/usr/vemo/etc/rc.d/S99sftpd.sh");
    log.Clear();
    EXPECT_EQ(ftputil_sftp_service(SFTP_SERVICE_START), -1);
    EXPECT_TRUE(log.Contains("Failed restart SFTP. [0x0700")) << log.Joined();
}

// With no port, port 0 or port 22, SFTP is served by the SSH daemon, so a reload goes through the
// helper tool and no process is searched by title.
TEST(SftpService, ReloadInsideTheSshDaemon)
{
    FakeTool utils = InstallFakeTool("/usr/vemo/bin/vemosshdutils");
    for (const char *port : {"", "sftpPort=\"0\"\n", "sftpPort=\"22\"\n"}) {
        Info(std::string("runsftp=\"yes\"\n") + port);
        EXPECT_EQ(ftputil_sftp_service(SFTP_SERVICE_RELOAD), 0);
    }
    EXPECT_EQ(utils.CommandLines(), (Strings{"--hup sftpd", "--hup sftpd", "--hup sftpd"}));

    unlink("/etc/vemoinfo.conf");
    EXPECT_EQ(ftputil_sftp_service(SFTP_SERVICE_RELOAD), -1);
    // The port decides which way to reload, so without the settings neither way is taken and the
    // helper is not started a fourth time.
    EXPECT_EQ(utils.CommandLines().size(), 3u);

    SyslogCapture log;
    Info("runsftp=\"yes\"\n");
    unlink("/usr/vemo/bin/vemosshdutils");
    EXPECT_EQ(ftputil_sftp_service(SFTP_SERVICE_RELOAD), -1);
    EXPECT_TRUE(log.Contains("Failed hup SFTP. [0x0700")) << log.Joined();
}

TEST(SftpService, ReloadSignalsOnlyTheStandAloneDaemon)
{
    if (ForeignSftpd()) GTEST_SKIP() << "an SFTP daemon runs on this machine";
    FakeTool utils = InstallFakeTool("/usr/vemo/bin/vemosshdutils");
    Info("runsftp=\"yes\"\nsftpPort=\"2222\"\n");
    // Three titles pin down the match: this one has "sftpd:" followed by "internal-sftp", the next
    // has the first part alone, and the last has both parts in the wrong order.
    Titled session("sftpd: alice@internal-sftp");
    Titled listener("sftpd: listener");
    Titled reversed("internal-sftp sftpd:");
    EXPECT_EQ(ftputil_sftp_service(SFTP_SERVICE_RELOAD), 0);
    // sleep does not handle SIGHUP, so the signal ends it. The two SIGKILL results below mean that
    // the reload left those processes alone.
    EXPECT_EQ(session.Stop(), SIGHUP);
    EXPECT_EQ(listener.Stop(), SIGKILL);
    EXPECT_EQ(reversed.Stop(), SIGKILL);
    EXPECT_TRUE(utils.Calls().empty());
}

TEST(SftpService, IsRunning)
{
    if (ForeignSftpd() || VLIBCProcIsProcAlive("sftpd")) GTEST_SKIP() << "an SFTP daemon runs on this machine";
    Info("runsftp=\"yes\"\nsftpPort=\"2222\"\n");
    EXPECT_EQ(ftputil_sftp_is_running(), 0);
    {
        // Lives until the end of this block, where its destructor kills it. The same live process
        // first gives 1 and then 0 once runsftp is "no", so both the setting and the process are
        // needed.
        Titled daemon("sftpd");
        EXPECT_EQ(ftputil_sftp_is_running(), 1);
        Info("runsftp=\"no\"\nsftpPort=\"2222\"\n");
        EXPECT_EQ(ftputil_sftp_is_running(), 0);
    }
    SyslogCapture log;
    unlink("/etc/vemoinfo.conf");
    // Unreadable settings count as "not running", so the log line is the one sign of the failure.
    EXPECT_EQ(ftputil_sftp_is_running(), 0);
    EXPECT_TRUE(log.Contains("Failed to get SFTP original config."));
}
