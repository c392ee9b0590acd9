// Conversion of the old per-attribute layout: attribute files into the
// stream (or the "._" companion taken as the stream), the old resource file
// with its visibility and write protection, renamed names.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "eas_fixture.h"
#include "testkit.h"
#include "vemo_ea.h"
#include "vlibc_error.h"
#include "vlibc_stat.h"

using namespace vemo::test;
using namespace eas_test;

namespace {

const std::string kFile = "/volume1/s/a.txt";
const std::string kPerFile = "/volume1/s/@eaDir/a.txt";
const std::string kStream = "/volume1/s/@eaDir/a.txt@VemoEAStream";
const std::string kAd = "/volume1/s/._a.txt";

// Sets the access time `ago` seconds back, the modification time a day
// before that (so reading the file does not move its access time).
void AccessedAgo(const std::string &path, long ago)
{
    struct timespec t[2];
    clock_gettime(CLOCK_REALTIME, &t[0]);
    t[0].tv_sec -= ago;
    t[0].tv_nsec = 0;
    t[1] = t[0];
    t[1].tv_sec -= 86400;
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), t, AT_SYMLINK_NOFOLLOW), 0) << path;
}

class EaUpgrade : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallFakeTool("/usr/vemo/bin/vemoacltool");
        WriteFile(kFile, "data", 0644);
        ASSERT_EQ(chdir("/volume1"), 0);
    }
    void TearDown() override
    {
        char cwd[256];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        EXPECT_STREQ(cwd, "/volume1");  // never changed by the conversion
    }
    // An old AppleDouble resource file: FinderInfo (id 9) with the Finder
    // flags at +8 and AFP file information (id 14) with its attribute word
    // at +2.
    static std::string OldResource(uint16_t finderFlags, uint16_t afpAttr)
    {
        std::string b(26 + 24, '\0');
        Put32(b, 0, 0x00051607);
        Put32(b, 4, 0x00020000);
        Put16(b, 24, 2);
        Put32(b, 26, 9);
        Put32(b, 30, 50);
        Put32(b, 34, 32);
        Put32(b, 38, 14);
        Put32(b, 42, 82);
        Put32(b, 46, 16);
        std::string finder(32, '\0'), afp(16, '\0');
        Put16(finder, 8, finderFlags);
        Put16(afp, 2, afpAttr);
        return b + finder + afp;
    }
};

}  // namespace

TEST_F(EaUpgrade, NothingToConvertRemovesAnEmptyPerFileDirectory)
{
    MakeDirs(kPerFile);
    EXPECT_EQ(VEMOEAUpgrade(kFile.c_str(), "VemoEAStream"), 2);
    EXPECT_FALSE(Exists(kPerFile));
    EXPECT_EQ(VEMOEAUpgrade(kFile.c_str(), "VemoEAStream"), 2);
    EXPECT_EQ(VEMOEAUpgrade(kFile.c_str(), "VemoResource"), 2);
    EXPECT_EQ(VEMOEAUpgrade(kFile.c_str(), "VEMO:x"), 2);
    EXPECT_EQ(VEMOEAUpgrade(kFile.c_str(), "other"), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    WriteFile(kStream, "");
    EXPECT_EQ(VEMOEAUpgrade(kFile.c_str(), "VemoEAStream"), 1);
}

TEST_F(EaUpgrade, NewerOldAttributeFilesBecomeTheStream)
{
    WriteFile(kPerFile + "/VEMOcomment", "hello");
    WriteFile(kPerFile + "/VEMOtag", std::string("\x00\x01\x02", 3));
    WriteFile(kAd, Build({{"from.ad", "x"}}, ""));
    AccessedAgo(kPerFile + "/VEMOcomment", 100);
    AccessedAgo(kPerFile + "/VEMOtag", 50);
    AccessedAgo(kAd, 200);
    // A link planted among them is not read (as root) into the stream.
    WriteFile("/etc/secret", "root only", 0600);
    ASSERT_EQ(symlink("/etc/secret", (kPerFile + "/VEMOlink").c_str()), 0);
    // Through the lazy open of a missing stream.
    int fd = VEMOEAOpen(1, kFile.c_str(), "VemoEAStream", O_RDWR, 0);
    ASSERT_GE(fd, 0);
    close(fd);
    Stream s;
    ASSERT_EQ(Parse(ReadFile(kStream).value_or(""), &s), "");
    std::vector<std::pair<std::string, std::string>> got;
    for (const Attr &a : s.attrs) got.emplace_back(a.name, a.value);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{{"VEMOcomment", "hello"},
                                                                     {"VEMOtag", std::string("\x00\x01\x02", 3)}}));
    EXPECT_EQ(ListDir(kPerFile), std::vector<std::string>{"VEMOlink"});
    EXPECT_TRUE(Exists(kAd));  // the older companion stays
}

TEST_F(EaUpgrade, NewerCompanionIsTakenAsTheStream)
{
    const std::string ad = Build({{"com.apple.metadata", "mac"}}, "fork");
    WriteFile(kPerFile + "/VEMOcomment", "old");
    WriteFile(kAd, ad);
    AccessedAgo(kPerFile + "/VEMOcomment", 100);
    AccessedAgo(kAd, 100);  // not older: taken
    EXPECT_EQ(VEMOEAUpgrade(kFile.c_str(), "VemoEAStream"), 0);
    EXPECT_EQ(ReadFile(kStream), ad);
    EXPECT_FALSE(Exists(kAd));
    EXPECT_EQ(ReadFile(kPerFile + "/VEMOcomment"), "old");  // the old files stay

    // A companion that is no AppleDouble file or has no data file is not taken.
    RemoveTree("/volume1/s/@eaDir");
    WriteFile("/volume1/s/._b.txt", "not appledouble");
    WriteFile("/volume1/s/b.txt", "x");
    EXPECT_EQ(VEMOEAUpgrade("/volume1/s/b.txt", "VemoEAStream"), 2);
    EXPECT_TRUE(Exists("/volume1/s/._b.txt"));
}

TEST_F(EaUpgrade, OldResourceFileCarriesVisibilityAndWriteProtection)
{
    struct {
        const char *what;
        uint16_t finder, afp;
        mode_t mode;
        mode_t modeAfter;
        bool hidden;
    } cases[] = {
        {"AFP write-protected and invisible", 0, 0x0021, 0664, 0444, true},
        {"Finder invisible flag", 0x4000, 0, 0640, 0640, true},
        {"plain: the mode is kept", 0, 0, 0600, 0600, false},
        {"no write bits count as write-protected", 0, 0, 0555, 0555, false},
    };
    for (const auto &c : cases) {
        RemoveTree("/volume1/s/@eaDir");
        WriteFile(kFile, "data", c.mode);
        ASSERT_EQ(chmod(kFile.c_str(), c.mode), 0);
        WriteFile(kPerFile + "/VEMO:Resource", OldResource(c.finder, c.afp));
        EXPECT_EQ(VEMOEAUpgrade(kFile.c_str(), "VemoResource"), 0) << c.what;
        EXPECT_EQ(ReadFile("/volume1/s/@eaDir/a.txt@VemoResource"), OldResource(c.finder, c.afp)) << c.what;
        EXPECT_FALSE(Exists(kPerFile)) << c.what;
        VEMOStat st = {};
        ASSERT_EQ(VLIBCFileStat(kFile.c_str(), VEMOST_STAT | VEMOST_EXTRA, &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.modeAfter) << c.what;
        EXPECT_EQ((st.st_smbattr & VEMO_SMB_HIDDEN) != 0, c.hidden) << c.what;
    }
    // Already converted: left alone.
    WriteFile(kPerFile + "/VEMO:Resource", OldResource(0, 0x21));
    EXPECT_EQ(VEMOEAUpgrade(kFile.c_str(), "VemoResource"), 1);
    EXPECT_TRUE(Exists(kPerFile + "/VEMO:Resource"));
}

TEST_F(EaUpgrade, OldNamesTakeTheirCurrentForm)
{
    WriteFile(kPerFile + "/VEMO:name", "value");
    WriteFile(kPerFile + "/VEMO:a:b", "two colons");
    EXPECT_EQ(VEMOEAUpgrade(kFile.c_str(), "VEMO:name"), 0);
    EXPECT_EQ(ReadFile(kPerFile + "/VEMO@name"), "value");
    EXPECT_FALSE(Exists(kPerFile + "/VEMO:name"));
    EXPECT_EQ(VEMOEAUpgrade(kFile.c_str(), "VEMO:a:b"), 0);  // the last ':' only
    EXPECT_TRUE(Exists(kPerFile + "/VEMO:a@b"));
    WriteFile(kPerFile + "/VEMO:name", "again");
    EXPECT_EQ(VEMOEAUpgrade(kFile.c_str(), "VEMO:name"), 1);
}
