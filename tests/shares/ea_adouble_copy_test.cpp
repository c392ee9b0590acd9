// The AppleDouble converter: two-entry output from version 2 sources, the
// refused versions, entry counts and damaged sources (the old companion
// kept), the placeholder fork and the name checks of "._" destinations.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testkit.h"
#include "vemo_copy.h"
#include "vemo_ea.h"
#include "vemo_eas.h"

using namespace vemo::test;

namespace {

void Put32(std::string &s, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xff);
}

struct Entry {
    uint32_t id;
    std::string data;
};

// An AppleDouble file: header, descriptors, then each entry's data in order.
std::string AppleDouble(uint32_t version, const std::vector<Entry> &entries)
{
    std::string s;
    Put32(s, 0x00051607);
    Put32(s, version);
    s += std::string(16, 'F');
    s += static_cast<char>(entries.size() >> 8);
    s += static_cast<char>(entries.size() & 0xff);
    uint32_t at = 26 + 12 * static_cast<uint32_t>(entries.size());
    for (const Entry &e : entries) {
        Put32(s, e.id);
        Put32(s, at);
        Put32(s, static_cast<uint32_t>(e.data.size()));
        at += static_cast<uint32_t>(e.data.size());
    }
    for (const Entry &e : entries) s += e.data;
    return s;
}

// What the converter writes for a FinderInfo and a fork, the descriptors
// in the given order.
std::string TwoEntry(const std::string &finderInfo, const std::string &fork, bool forkFirst = false)
{
    std::string s;
    Put32(s, 0x00051607);
    Put32(s, 0x00020000);
    s += std::string(16, 'F');
    s += std::string("\0\2", 2);
    std::string fi, rf;
    Put32(fi, 9);
    Put32(fi, 50);
    Put32(fi, 32);
    Put32(rf, 2);
    Put32(rf, 82);
    Put32(rf, static_cast<uint32_t>(fork.size()));
    s += forkFirst ? rf + fi : fi + rf;
    return s + finderInfo + fork;
}

const std::string kFinder(32, 'i');
const std::string kBlank =
    std::string(16, 'h') + "This resource fork intentionally left blank   " + std::string(10, 'z');
const std::string kOld = "the companion an earlier copy left";

// True when the product's own stream reader takes the file.
bool StreamReaderTakes(const std::string &path)
{
    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    EAS_HANDLE *h = VEMOEASOpen(fd, 0);
    bool ok = h != nullptr;
    if (h) VEMOEASClose(h);
    close(fd);
    return ok;
}

TEST(EaAdoubleCopy, ConvertsToFinderInfoAndForkOrKeepsTheOldCompanion)
{
    MountTmpfs("/volume1");
    std::vector<Entry> thirteen;
    for (uint32_t id : {9u, 1u, 3u, 4u, 5u, 6u, 7u, 8u, 10u, 11u, 12u, 13u, 2u})
        thirteen.push_back({id, id == 9 ? kFinder : id == 2 ? "fork!" : "other"});
    std::vector<Entry> twoForks = thirteen;
    twoForks[0] = {2, "first fork"};
    const std::string two = AppleDouble(0x00020000, {{9, kFinder}, {2, "fork data"}});
    struct Case {
        const char *name;
        std::string source;  // empty: no source file
        int mode;
        int rc;
        std::string want;  // empty: the old companion stays as it was
    };
    const Case cases[] = {
        {"two", AppleDouble(0x00020000, {{9, kFinder}, {2, "fork"}}), 1, 0, TwoEntry(kFinder, "fork")},
        {"thirteen", AppleDouble(0x00020000, thirteen), 0, 0, TwoEntry(kFinder, "fork!")},
        {"fork first", AppleDouble(0x00020000, {{2, "rf"}, {9, kFinder}}), 1, 0, TwoEntry(kFinder, "rf", true)},
        {"blank fork", AppleDouble(0x00020000, {{9, kFinder}, {2, kBlank}}), 1, 0, TwoEntry(kFinder, "")},
        {"short fork kept", AppleDouble(0x00020000, {{9, kFinder}, {2, kBlank.substr(0, 62)}}), 1, 0,
         TwoEntry(kFinder, kBlank.substr(0, 62))},
        // An entry the source lacks is written empty: still two entries.
        {"no FinderInfo", AppleDouble(0x00020000, {{1, "x"}, {2, "rf"}}), 1, 0,
         TwoEntry(std::string(32, '\0'), "rf", true)},
        {"no fork", AppleDouble(0x00020000, {{9, kFinder}, {1, "x"}}), 1, 0, TwoEntry(kFinder, "")},
        // Cut short by an interrupted copy: inside the fork, inside the
        // FinderInfo, inside the entry table.
        {"cut in the fork", two.substr(0, two.size() - 4), 1, -5, ""},
        {"cut in FinderInfo", two.substr(0, 60), 0, -5, ""},
        {"cut in the table", two.substr(0, 30), 1, -5, ""},
        {"fork twice", AppleDouble(0x00020000, {{2, "a"}, {2, "b"}}), 1, -5, ""},
        {"FinderInfo twice", AppleDouble(0x00020000, {{9, kFinder}, {9, kFinder}}), 1, -5, ""},
        {"two forks of thirteen", AppleDouble(0x00020000, twoForks), 0, -5, ""},
        {"three", AppleDouble(0x00020000, {{1, "x"}, {9, kFinder}, {2, "f"}}), 1, -5, ""},
        {"version 1", AppleDouble(0x00010000, {{9, kFinder}, {2, "f"}}), 1, -1, ""},
        {"version 3", AppleDouble(0x00030000, {{9, kFinder}, {2, "f"}}), 1, -1, ""},
        {"missing", "", 1, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string src = std::string("/volume1/src-") + c.name, dst = std::string("/volume1/._dst-") + c.name;
        if (!c.source.empty()) WriteFile(src, c.source);
        WriteFile(dst, kOld, 0644);
        EXPECT_EQ(EACopyAdoubleV2(src.c_str(), dst.c_str(), c.mode), c.rc);
        if (c.want.empty()) {
            EXPECT_EQ(ReadFile(dst), kOld);
        } else {
            EXPECT_EQ(ReadFile(dst), c.want);
            EXPECT_TRUE(StreamReaderTakes(dst));
            struct stat st {};
            ASSERT_EQ(stat(dst.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0777u);
        }
    }
    // Nothing but the sources and the companions is left behind.
    EXPECT_EQ(ListDir("/volume1").size(), 2 * std::size(cases) - 1);
}

TEST(EaAdoubleCopy, NameChecksAndPlainCopies)
{
    MountTmpfs("/volume1");
    const std::string src = "/volume1/src";
    WriteFile(src, AppleDouble(0x00020000, {{9, kFinder}, {2, "fork"}}));
    struct Case {
        const char *dst;
        int mode;
        int rc;
    };
    const Case cases[] = {
        {"/volume1/._Icon\r", 0, -32}, {"/volume1/._ICON\r", 3, -32}, {"/volume1/._a:b", 0, -33},
        {"/volume1/._a|b", 3, -33},    {"/volume1/._a:b", 1, 0},      {"/volume1/._Icon\r", 2, 0},
        {"/volume1/._plain", 3, 0},
    };
    for (const Case &c : cases) {
        unlink(c.dst);
        EXPECT_EQ(EACopyAdoubleV2(src.c_str(), c.dst, c.mode), c.rc) << c.dst << " " << c.mode;
        EXPECT_EQ(Exists(c.dst), c.rc == 0) << c.dst;
    }
    // Plain copies keep the bytes as they are.
    EXPECT_EQ(ReadFile("/volume1/._plain"), ReadFile(src));
    EXPECT_EQ(EACopyAdoubleV2("/volume1/none", "/volume1/._none", 2), -1);
    EXPECT_EQ(EACopyAdoubleV2(nullptr, "/volume1/._none", 1), -1);
}

}  // namespace
