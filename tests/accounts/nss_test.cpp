// The winbind and ldap sources of /etc/nsswitch.conf.
#include <string>

#include "testkit.h"
#include "vemo_nss.h"
#include "vlibc_error.h"

using namespace vemo::test;

namespace {

// Each test writes this file whole and compares the whole text afterwards, so a change to a line
// that should stay fails too.
const char kConf[] = "/etc/nsswitch.conf";

// Gives the three account lines one source list. The comment and the hosts line around them must
// come through a switch unchanged.
std::string Conf(const std::string &sources)
{
    return "# name service\npasswd: " + sources + "\nshadow: " + sources + "\ngroup: " + sources +
           "\nhosts: files dns\n";
}

}  // namespace

TEST(NssSwitch, SwitchesTheThreeLinesAlike)
{
    struct Case {
        std::string before;
        int (*fn)(int);
        int flag;
        // Sources match as whole words: with "files ldapx", switching ldap on keeps ldapx and
        // appends "ldap winbind". Either switch turned on leaves both sources in the list, and an
        // order already there is kept, as in "files ldap winbind".
        std::string after;
    } cases[] = {
        {"files", wins_nss_switch, 1, "files winbind ldap"},
        {"files winbind ldap", wins_nss_switch, 0, "files"},
        {"files", wins_nss_switch, 0, "files"},
        {"files ldap winbind", ldap_nss_switch, 1, "files ldap winbind"},
        {"files winbind", ldap_nss_switch, 1, "files ldap winbind"},
        {"files ldap", ldap_nss_switch, 0, "files"},
        {"files ldapx", wins_nss_switch, 0, "files ldapx"},
        {"files ldapx", ldap_nss_switch, 1, "files ldapx ldap winbind"},
        {"files\twinbind dns", wins_nss_switch, 0, "files dns"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.before + " / " + std::to_string(c.flag));
        WriteFile(kConf, Conf(c.before));
        // A switch that finds nothing to change, such as "files" with flag 0, still returns 0.
        ASSERT_EQ(c.fn(c.flag), 0);
        EXPECT_EQ(ReadFile(kConf).value_or(""), Conf(c.after));
    }
}

TEST(NssSet, OneSourceOnOneLine)
{
    WriteFile(kConf, "#passwd: files\npasswd: files\nshadow: files\n");
    ASSERT_EQ(ldap_nss_set("shadow", "ldap", 1), 0);
    EXPECT_EQ(ReadFile(kConf).value_or(""), "#passwd: files\npasswd: files\nshadow: files ldap\n");

    // No such line.
    EXPECT_EQ(ldap_nss_set("group", "ldap", 1), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_DATA);
    // The switch needs all three lines, so the absent group line fails it as well.
    EXPECT_EQ(wins_nss_switch(1), -1);

    SyslogCapture log;
    EXPECT_EQ(ldap_nss_set(nullptr, "ldap", 1), -1);
    EXPECT_EQ(ldap_nss_set("passwd", nullptr, 1), -1);
    EXPECT_TRUE(log.Contains("Invaild Argument (((void *)0) != szDatabase)=[0]"));
    EXPECT_TRUE(log.Contains("Invaild Argument (NULL != szService)=[0]"));
}

TEST(NssSet, AMissingFileComesFromTheDefaults)
{
    RemoveTree(kConf);
    // The defaults hold no winbind or ldap, so the result shows that the copy is made first and
    // then edited.
    WriteFile("/etc.defaults/nsswitch.conf", "passwd: files\nshadow: files\ngroup: files\n");
    SyslogCapture log;
    ASSERT_EQ(wins_nss_switch(1), 0);
    EXPECT_TRUE(log.Contains("File /etc/nsswitch.conf is not found, trying to copy from /etc.defaults/nsswitch.conf"));
    EXPECT_EQ(ReadFile(kConf).value_or(""),
              "passwd: files winbind ldap\nshadow: files winbind ldap\ngroup: files winbind ldap\n");

    RemoveTree(kConf);
    RemoveTree("/etc.defaults/nsswitch.conf");
    // With no defaults to copy from, the call fails instead of starting an empty file.
    EXPECT_EQ(ldap_nss_set("passwd", "ldap", 1), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_NO_SUCH_FILE);
    EXPECT_TRUE(log.Contains("File /etc.defaults/nsswitch.conf is not found"));
}
