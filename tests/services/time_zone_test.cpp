// The time zone in all the places it is kept, built from Debian's tzdata,
// and the lines of /etc/ntp.conf.
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "private/vemo_run.h"
#include "testkit.h"
#include "vemo_time.h"
#include "vlibc_error.h"

using namespace vemo::test;

namespace {

// The POSIX zone string of a compiled zone file: its last line.
std::string ShortZone(const std::string &data)
{
    // A zone file of version 2 or later ends in a newline, the POSIX string and a newline. The
    // last one is dropped first, or rfind would stop at it and the result would be empty. When no
    // newline is left, npos + 1 wraps to 0 and the whole text is returned.
    std::string text = data;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text.substr(text.rfind('\n') + 1);
}

// The collection: Fiji, Berlin (also as Europe/Berlin) and Dubai (which never
// had daylight saving); tzlist lists all but Dubai when asked.
void Collection(bool tokyoListed = true)
{
    // `name` is both the path below VEMO_ZONE_DIR and the key in the list; `source` is the
    // system's zone file copied there. Two names share Berlin's data, so a name with a slash can
    // be tried too.
    struct {
        const char *name, *source;
    } zones[] = {{"Fiji", "Pacific/Fiji"},
                 {"Berlin", "Europe/Berlin"},
                 {"Europe/Berlin", "Europe/Berlin"},
                 {"Dubai", "Asia/Dubai"}};
    std::string list;
    for (auto &z : zones) {
        std::string data = ReadFile(std::string("/usr/share/zoneinfo/") + z.source).value();
        WriteFile(std::string(VEMO_ZONE_DIR) + z.name, data);
        // Without its list line Dubai still has a zone file, so only the lookup of its short
        // string can miss. A line reads like Fiji=<+12>-12.
        if (tokyoListed || strcmp(z.name, "Dubai") != 0) list += std::string(z.name) + "=" + ShortZone(data) + "\n";
    }
    WriteFile(VEMO_ZONE_LIST, list);
    MakeDirs("/etc/sysconfig");
    // No timezone key to begin with: one found later was written by VEMOZoneSet.
    WriteFile("/etc/vemoinfo.conf", "hostname=\"box\"\n");
    // An inherited TZ would take precedence over /etc/localtime in the C library.
    unsetenv("TZ");
}

std::string Zone(const char *source) { return ReadFile(std::string("/usr/share/zoneinfo/") + source).value(); }

int RunTool(const std::vector<std::string> &argv, std::string *out = nullptr,
            const std::vector<std::string> *env = nullptr)
{
    vemo::RunOptions opt;
    opt.output = out;
    opt.env = env;
    return vemo::RunCommand(argv, opt);
}

}  // namespace

TEST(TimeZone, KwajaleinGivesFijiInAllFourPlaces)
{
    Collection();
    // Kwajalein is not in the collection, yet the call succeeds, and Fiji's data and name turn up
    // below.
    ASSERT_EQ(VEMOZoneSet("Kwajalein"), 1);
    EXPECT_EQ(RunTool({"/usr/bin/cmp", "/etc/localtime", "/usr/share/zoneinfo/Pacific/Fiji"}), 0);
    std::string dump;
    EXPECT_EQ(RunTool({"/usr/bin/zdump", "/etc/localtime"}, &dump), 0);
    EXPECT_NE(dump.find("+12"), std::string::npos) << dump;
    EXPECT_NE(ReadFile("/etc/vemoinfo.conf").value().find("timezone=\"Fiji\"\n"), std::string::npos);
    // POSIX counts offsets west of Greenwich: <+12> is the abbreviation and -12 the hours to add
    // to local time for UTC, so local time is 12 hours ahead.
    EXPECT_EQ(ReadFile("/etc/TZ").value(), "<+12>-12\n");
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "TZ=<+12>-12"};
    std::string abbrev;
    EXPECT_EQ(RunTool({"/bin/date", "+%Z"}, &abbrev, &env), 0);
    EXPECT_EQ(abbrev, "+12\n");
    // Fiji kept daylight saving until 2021: the C library's mark is set.
    EXPECT_EQ(ReadFile(VEMO_CLOCK_CONF).value(), "ZONE=Timezone/Fiji\nUTC=true\nARC=false\n");
    EXPECT_FALSE(Exists("/etc/sysconfig/clock.tmp"));
    // The kernel's zone went to the platform file, not to the machine.
    EXPECT_EQ(ReadFile("/run/vemo_platform/kernel_tz").value_or(""), "-720\n");
    int on = -1;
    EXPECT_EQ(VEMOZoneIsDayLightSaving(&on), 0);
    EXPECT_EQ(on, 1);
}

TEST(TimeZone, DaylightMarkIsTheNewZones)
{
    // Dubai, Berlin and Dubai again: the mark has to go from false to true and back within one
    // process, so nothing of the previous zone may linger.
    Collection();
    ASSERT_EQ(VEMOZoneSet("Dubai"), 1);
    EXPECT_EQ(ReadFile(VEMO_CLOCK_CONF).value(), "ZONE=Timezone/Dubai\nUTC=false\nARC=false\n");
    ASSERT_EQ(VEMOZoneSet("Europe/Berlin"), 1);
    EXPECT_EQ(ReadFile(VEMO_CLOCK_CONF).value(), "ZONE=Timezone/Europe/Berlin\nUTC=true\nARC=false\n");
    // M3.5.0 is the last Sunday (5, 0) of March, at 02:00 by default; the change back is on
    // October's last Sunday at 03:00.
    EXPECT_EQ(ReadFile("/etc/TZ").value(), "CET-1CEST,M3.5.0,M10.5.0/3\n");
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "TZ=CET-1CEST,M3.5.0,M10.5.0/3"};
    std::string abbrev;
    EXPECT_EQ(RunTool({"/bin/date", "+%Z"}, &abbrev, &env), 0);
    EXPECT_TRUE(abbrev == "CET\n" || abbrev == "CEST\n") << abbrev;
    // The standard offset, one hour east, is expected whatever the season; CEST would make it
    // -120.
    EXPECT_EQ(ReadFile("/run/vemo_platform/kernel_tz").value_or(""), "-60\n");
    int on = 0;
    EXPECT_EQ(VEMOZoneIsDayLightSaving(&on), 0);
    EXPECT_EQ(on, 1);
    ASSERT_EQ(VEMOZoneSet("Dubai"), 1);
    EXPECT_EQ(ReadFile(VEMO_CLOCK_CONF).value(), "ZONE=Timezone/Dubai\nUTC=false\nARC=false\n");
    EXPECT_EQ(ReadFile("/run/vemo_platform/kernel_tz").value_or(""), "-240\n");
}

TEST(TimeZone, UnknownAndMalformedNamesChangeNothing)
{
    Collection();
    // A real file for the climbing names to reach, so that a refusal cannot come from its mere
    // absence.
    WriteFile("/etc/shadow", "root:secret:1::::::\n");
    ASSERT_EQ(VEMOZoneSet("Dubai"), 1);
    const std::string localtime = ReadFile("/etc/localtime").value();
    const std::string clock = ReadFile(VEMO_CLOCK_CONF).value();
    const std::string info = ReadFile("/etc/vemoinfo.conf").value();
    // Europe/../Fiji and Europe//Berlin would both resolve to stored files if taken as paths, so
    // they have to be refused for their form. An embedded newline would break the one-line
    // settings.
    const char *names[] = {"Nowhere",
                           "../../etc/shadow",
                           "../../../../etc/shadow",
                           "/etc/shadow",
                           "Europe//Berlin",
                           "Europe/../Fiji",
                           "Fiji\nx",
                           "Fiji/",
                           "",
                           "Fi ji",
                           nullptr};
    for (const char *name : names) {
        // Cleared each time, so the code seen below is the one this very name caused.
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(VEMOZoneSet(name), -1) << (name ? name : "(null)");
        EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00) << (name ? name : "(null)");
    }
    EXPECT_EQ(ReadFile("/etc/localtime").value(), localtime);
    EXPECT_EQ(ReadFile(VEMO_CLOCK_CONF).value(), clock);
    EXPECT_EQ(ReadFile("/etc/vemoinfo.conf").value(), info);
}

TEST(TimeZone, ZoneMissingFromTheListKeepsTZ)
{
    Collection(false);
    // Fiji goes first to leave a known string in /etc/TZ: the later check can then tell a kept
    // value from a missing one.
    ASSERT_EQ(VEMOZoneSet("Fiji"), 1);
    SyslogCapture log;
    EXPECT_EQ(VEMOZoneSet("Dubai"), 1);
    EXPECT_EQ(ReadFile("/etc/TZ").value(), "<+12>-12\n");
    EXPECT_TRUE(log.Contains("Failed to get the short zone [Dubai] from [" VEMO_ZONE_LIST "]"));
    EXPECT_EQ(ReadFile("/etc/localtime").value(), Zone("Asia/Dubai"));
}

TEST(TimeZone, LinkAtLocaltimeIsReplacedNotWrittenThrough)
{
    Collection();
    const std::string berlin = ReadFile(std::string(VEMO_ZONE_DIR) + "Berlin").value();
    unlink("/etc/localtime");
    ASSERT_EQ(symlink(VEMO_ZONE_DIR "Berlin", "/etc/localtime"), 0);
    ASSERT_EQ(VEMOZoneSet("Fiji"), 1);
    struct stat st;
    // lstat looks at the entry itself; stat would follow a surviving link and report Berlin's
    // regular file.
    ASSERT_EQ(lstat("/etc/localtime", &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(ReadFile("/etc/localtime").value(), Zone("Pacific/Fiji"));
    // Writing through the link would have put Fiji's data in here.
    EXPECT_EQ(ReadFile(std::string(VEMO_ZONE_DIR) + "Berlin").value(), berlin);
}

TEST(TimeZone, ZoneGetSizes)
{
    WriteFile("/etc/vemoinfo.conf", "timezone=\"Europe/Berlin\"\n");
    int length = 0;
    // A null buffer of size 0 asks for the room needed: 13 characters and the NUL make 14.
    EXPECT_EQ(time_zone_get(nullptr, 0, &length), 0);
    EXPECT_EQ(length, 14);
    char buf[64];
    memset(buf, 'z', sizeof buf);
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(time_zone_get(buf, 13, &length), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0100);
    EXPECT_EQ(buf[0], 'z');
    EXPECT_EQ(time_zone_get(buf, 14, &length), 0);
    EXPECT_STREQ(buf, "Europe/Berlin");
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(time_zone_get(buf, 14, nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    EXPECT_EQ(time_zone_get(nullptr, 14, &length), -1);
    WriteFile("/etc/vemoinfo.conf", "hostname=\"box\"\n");
    EXPECT_EQ(time_zone_get(buf, sizeof buf, &length), -1);
    EXPECT_EQ(length, 0);

    int on = 0;
    unlink(VEMO_CLOCK_CONF);
    EXPECT_EQ(VEMOZoneIsDayLightSaving(&on), -1);
    EXPECT_EQ(VEMOZoneIsDayLightSaving(nullptr), -1);
    // The value is matched regardless of case, and no ARC line is needed.
    WriteFile(VEMO_CLOCK_CONF, "ZONE=Timezone/X\nUTC=TRUE\n");
    EXPECT_EQ(VEMOZoneIsDayLightSaving(&on), 0);
    EXPECT_EQ(on, 1);
}

TEST(NtpConf, LinesAreReplacedAddedAndRemoved)
{
    std::string longServer = "server " + std::string(150, 'n') + ".example iburst";
    WriteFile(VEMO_NTP_CONF,
              "# server in a comment\ndriftfile /var/lib/ntp/drift\n" + longServer + "\nserver pool.example prefer\n");
    // "prefer" matches inside a server line; a line longer than 127 characters is no obstacle.
    EXPECT_EQ(time_update_conf("prefer", "server time.example prefer"), 0);
    EXPECT_EQ(time_update_conf(".example iburst", "server short.example iburst"), 0);
    // No line holds this key, so the new one goes to the end. A null line, as below, removes the
    // matching one; without a match it changes nothing and still returns 0.
    EXPECT_EQ(time_update_conf("restrict", ("restrict " + std::string(200, 'r')).c_str()), 0);
    EXPECT_EQ(time_update_conf("driftfile", nullptr), 0);
    EXPECT_EQ(time_update_conf("nothing-holds-this", nullptr), 0);
    EXPECT_EQ(ReadFile(VEMO_NTP_CONF).value(),
              "# server in a comment\nserver short.example iburst\nserver time.example prefer\nrestrict " +
                  std::string(200, 'r') + "\n");
    const std::string before = ReadFile(VEMO_NTP_CONF).value();
    // A line break inside the text would add a second line to the file, so the call is refused and
    // the file stays as it was.
    const char *bad[] = {"server a\nserver evil", "server a\r", nullptr};
    for (int i = 0; i < 2; i++) {
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(time_update_conf("server", bad[i]), -1);
        EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    }
    EXPECT_EQ(time_update_conf(nullptr, "x"), -1);
    EXPECT_EQ(ReadFile(VEMO_NTP_CONF).value(), before);
    unlink(VEMO_NTP_CONF);
    EXPECT_EQ(time_update_conf("server", "server new.example"), 0);
    EXPECT_EQ(ReadFile(VEMO_NTP_CONF).value(), "server new.example\n");
}
