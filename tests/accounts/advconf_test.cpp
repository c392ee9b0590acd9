// The Samba advanced options of smbinfo.conf, with interfaces of a network
// namespace of the test's own (a veth pair eth0/eth1).
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <sstream>
#include <string>

#include "testkit.h"
#include "vemo_win_advconf.h"
#include "vlibc_error.h"

using namespace vemo::test;

namespace {

// Runs the reader and writer of the Samba options against a real configuration file and checks
// both the record and the text on disk. Read returns a freshly read record, and Lines turns the
// file into a set for comparison. Tests that depend on which network interfaces exist call
// Interfaces first, so that eth0 and eth1 are present and names such as eth9 are not.
const char kConf[] = "/usr/vemo/etc/smbinfo.conf";

// The namespace is entered before sysfs is mounted, because a sysfs mount shows the interfaces of
// the namespace it was made in. A failed ASSERT leaves only this helper; the calling test carries
// on with the failure recorded.
void Interfaces()
{
    EnterLoopbackNetns();
    MountRealSysfs();
    ASSERT_EQ(system("ip link add eth0 type veth peer name eth1 >/dev/null 2>&1"), 0);
    ASSERT_EQ(system("ip link set eth0 up && ip link set eth1 up"), 0);
}

// The record is filled with 0x5a first, so a field the reader forgets to set shows up as junk
// instead of passing for zero.
VEMO_WIN_ADVCONF Read()
{
    VEMO_WIN_ADVCONF conf;
    memset(&conf, 0x5a, sizeof conf);
    EXPECT_EQ(wins_get_advconf(&conf), 0);
    return conf;
}

// A set ignores the order of the lines and drops repeats. An empty line stays as the entry "".
std::set<std::string> Lines(const std::string &text)
{
    std::set<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) out.insert(line);
    return out;
}

}  // namespace

// The [other] section holds the opposite value for follow symlinks, so a reader that ignores
// sections would fail here.
TEST(AdvConf, ReadsTheOptions)
{
    WriteFile(kConf,
              "[global]\n\tfollow symlinks=yes\n\twide links=YES\n\tvfs objects=dirsort\n"
              "\tlog level=3\n\tveto files=/*.tmp/\n\tregister nic=eth0,eth1\n\tserver signing=no\n"
              "[other]\n\tfollow symlinks=no\n");
    VEMO_WIN_ADVCONF conf = Read();
    EXPECT_EQ(conf.blFollowSymlinks, 1);
    EXPECT_EQ(conf.blWideLinks, 0);  // exact comparison
    EXPECT_EQ(conf.blDirsort, 1);
    EXPECT_EQ(conf.logLevel, 3);
    EXPECT_EQ(std::string(conf.szVetoFiles), "/*.tmp/");
    EXPECT_EQ(std::string(conf.szRegisterNic), "eth0,eth1");
    EXPECT_EQ(conf.blServerSigning, 0);

    struct Case {
        const char *value;
        int groups;
    } cases[] = {{"0", 1}, {"100", 1}, {"abc", 1}, {"42", 42}, {"99", 99}};
    // Values from 1 to 99 are kept: 99 is read as it stands, while 0, 100 and text that is no
    // number all give 1.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        WriteFile(kConf, std::string("[global]\n\twinbind expand groups=") + c.value + "\n");
        EXPECT_EQ(Read().winbindExpandGroups, c.groups);
    }

    // A missing file reads as a cleared record.
    RemoveTree(kConf);
    conf = Read();
    VEMO_WIN_ADVCONF zero;
    memset(&zero, 0, sizeof zero);
    // memcmp covers the whole record, padding included. As Read filled it with 0x5a, the reader
    // has to clear all of it even without a file.
    EXPECT_EQ(memcmp(&conf, &zero, sizeof conf), 0);
    EXPECT_EQ(wins_get_advconf(nullptr), -1);
}

TEST(AdvConf, WritesTheDomainPartWithExistingInterfaces)
{
    Interfaces();
    WriteFile(kConf, "[global]\n\tfollow symlinks=yes\n\tcustom key=kept\n", 0640);
    // An unusual group and the mode 0640 are set here so that the stat below can tell whether the
    // rewrite kept them.
    ASSERT_EQ(chown(kConf, 0, 12), 0);
    // A temporary file left by an earlier run must neither block the write nor leak its lines into
    // the result.
    WriteFile("/usr/vemo/etc/smbinfo.conf.tmp", "leftover\nlines\n");
    VEMO_WIN_ADVCONF conf;
    memset(&conf, 0, sizeof conf);
    // eth9 does not exist, so the list is written as "eth0,eth1" with the order kept.
    strcpy(conf.szRegisterNic, "eth0,eth9,eth1");
    conf.winbindExpandGroups = 7;
    conf.blServerSigning = 1;
    ASSERT_EQ(wins_set_advconf(conf, VEMO_WIN_ADVCONF_DOMAIN), 0) << std::hex << VLIBCErrorStateCode();
    std::string text = ReadFile(kConf).value_or("");
    // rfind with position 0 matches only at the start, so the file has to begin with a blank line
    // and the section header.
    EXPECT_EQ(text.rfind("\n[global]\n", 0), 0u) << text;
    // The keys outside the domain part survive, including one the writer does not know. Their
    // leading tab has become four spaces.
    EXPECT_EQ(Lines(text), (std::set<std::string>{"", "[global]", "    follow symlinks=yes", "    custom key=kept",
                                                  "    enable nt4 enum=no", "    server signing=yes",
                                                  "    advanced_domain_option=no", "    register nic=eth0,eth1",
                                                  "    winbind expand groups=7"}));
    EXPECT_FALSE(Exists("/usr/vemo/etc/smbinfo.conf.tmp"));
    struct stat st;
    ASSERT_EQ(stat(kConf, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_gid, 12u);

    // Only unknown names: the empty text; the domain keys are left alone.
    strcpy(conf.szRegisterNic, "eth7,eth9");
    ASSERT_EQ(wins_set_advconf(conf, VEMO_WIN_ADVCONF_ALL), 0);
    EXPECT_EQ(Read().szRegisterNic[0], '\0');
    EXPECT_NE(ReadFile(kConf).value_or("").find("    register nic=\n"), std::string::npos);
    conf.blServerSigning = 0;
    conf.blFollowSymlinks = 0;
    conf.blDirsort = 1;
    ASSERT_EQ(wins_set_advconf(conf, VEMO_WIN_ADVCONF_SHARE), 0);
    VEMO_WIN_ADVCONF back = Read();
    // Signing was set to 0 in the record but belongs to the domain part, so a write of the share
    // part leaves the 1 from before.
    EXPECT_EQ(back.blServerSigning, 1);
    EXPECT_EQ(back.blFollowSymlinks, 0);
    EXPECT_EQ(back.blDirsort, 1);
    text = ReadFile(kConf).value_or("");
    EXPECT_NE(text.find("    allow insecure widelinks=no\n"), std::string::npos);
    EXPECT_NE(text.find("    vfs objects=dirsort\n"), std::string::npos);
    // A part number of 4 is refused.
    EXPECT_EQ(wins_set_advconf(conf, 4), -1);
}

// Counts on the file not being there at the start. The writer must fail and must not create it.
TEST(AdvConf, WritingNeedsTheFile)
{
    VEMO_WIN_ADVCONF conf;
    memset(&conf, 0, sizeof conf);
    EXPECT_EQ(wins_set_advconf(conf, VEMO_WIN_ADVCONF_SHARE), -1);
    EXPECT_FALSE(Exists(kConf));
}

// The list is filtered in place and the number kept is returned. The order stays as given, eth1
// before eth0, and is not sorted. The loopback interface is dropped although it exists, as are the
// empty and the unknown name.
TEST(CheckNic, KeepsExistingInterfacesInPlace)
{
    Interfaces();
    SzList *list = VLIBCSzListAlloc(0);
    for (const char *n : {"eth9", "eth1", "", "eth0", "lo"}) VLIBCSzListPush(&list, n);
    EXPECT_EQ(wins_check_nic(&list), 2);
    ASSERT_EQ(list->nItem, 2);
    EXPECT_EQ(std::string(VLIBCSzListGet(list, 0)), "eth1");
    EXPECT_EQ(std::string(VLIBCSzListGet(list, 1)), "eth0");
    VLIBCSzListFree(list);
    EXPECT_EQ(wins_check_nic(nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
}
