// The share map of external disks: what a create, change or rename leaves
// in /usr/vemo/etc/share_right.map, and the records read back from it.
#include <map>
#include <sstream>
#include <string>

#include "shares_fixture.h"
#include "testkit.h"
#include "vemo_share.h"
#include "vlibc_error.h"

using namespace vemo::test;
using namespace shares_test;

// Seeds the map file, calls VEMOShareMapSet or VEMOShareMapGet and compares the outcome with
// expected sections or record fields. ReadMap and WriteMap turn the file into nested maps and
// back, so whole files are compared without regard to order. Without a GUID the pairs of a share
// sit in the section of its name; with one they sit in the GUID's section, and the name's section
// just points there. Fixture has to write smb.conf as well, because access settings and name
// clashes are taken from it.
static ::testing::Environment *const g_shipped_config =
    ::testing::AddGlobalTestEnvironment(new vemo::test::ShippedConfigEnvironment);

namespace {

using Sections = std::map<std::string, std::map<std::string, std::string>>;

// The map file as sections of pairs (the pair order of the file is the
// string map's and says nothing).
Sections ReadMap()
{
    // A missing file reads as empty text and gives no sections, so an expected result of {} also
    // covers a file that was never made.
    Sections out;
    std::istringstream in(ReadFile(VEMO_SHARE_MAP_PATH).value_or(""));
    std::string line, section;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '[') {
            // For "[G1]" the bracket is found at 3, so two characters from position 1 give "G1".
            section = line.substr(1, line.find(']') - 1);
            // Creates the section even if no pair follows, so an empty section left behind still
            // fails a comparison.
            out[section];
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        EXPECT_EQ(line[0], '\t') << line;
        // Drops the leading tab and splits at the first equals sign: for a tab and "guid=G1" it is
        // at 5, giving the key "guid" and the value "G1". Further equals signs stay in the value.
        out[section][line.substr(1, eq - 1)] = line.substr(eq + 1);
    }
    return out;
}

// Writes the form that ReadMap expects, with a tab before each pair.
void WriteMap(const Sections &sections)
{
    std::string text;
    for (const auto &[name, pairs] : sections) {
        text += "[" + name + "]\n";
        for (const auto &[k, v] : pairs) text += "\t" + k + "=" + v + "\n";
    }
    WriteFile(VEMO_SHARE_MAP_PATH, text);
}

const std::map<std::string, std::string> kUsb1 = {
    {"path", "/volumeUSB1/usbshare1"}, {"guest ok", "no"}, {"writeable", "no"}, {"display name", "usbshare1"}};
const std::map<std::string, std::string> kPhotos = {
    {"path", "/volumeUSB1/usbshare1"}, {"guest ok", "yes"}, {"writeable", "yes"}, {"display name", "photos"}};

void Fixture()
{
    WriteAccounts();
    WriteFile("/etc.defaults/vemoinfo.conf", "maxdisks=\"4\"\n");
    // Both USB shares have the same path, so a rename from one to the other changes the name and
    // access values but not the place.
    WriteSmbConf(
        "[usbshare1]\n\tpath=/volumeUSB1/usbshare1\n\tguest ok=no\n\twriteable=no\n"
        "[photos]\n\tpath=/volumeUSB1/usbshare1\n\tguest ok=yes\n\twriteable=yes\n"
        "[local]\n\tpath=/volume1/local\n\tguest ok=yes\n\twriteable=no\n");
}

// The name and path point at the caller's text and at a literal, so the record must not be passed
// to VEMOShareFree. It carries no access settings: records for usbshare1 and photos differ in name
// alone, and the differing values expected for them come from smb.conf.
VEMOSHARE Record(const char *name, int status = 0)
{
    VEMOSHARE t{};
    t.szName = const_cast<char *>(name);
    t.szPath = const_cast<char *>("/volumeUSB1/usbshare1");
    t.status = status;
    return t;
}

}  // namespace

TEST(ShareMap, SetCreatesChangesAndRenamesSections)
{
    Fixture();
    VEMOSHARE usb1 = Record("usbshare1"), photos = Record("photos"), local = Record("local");
    local.szPath = const_cast<char *>("/volume1/local");
    // Takes the map by value, so the shared constant stays as it is.
    auto withIndexed = [](std::map<std::string, std::string> m) {
        m["indexed"] = "yes";
        return m;
    };
    // The name is the one the map knows so far; a record with another name makes the call a
    // rename. An older section under the new name is replaced as a whole, so its comment must not
    // survive.
    struct Case {
        const char *what;
        Sections before;
        const char *name;
        const VEMOSHARE *record;
        const char *guid;
        Sections after;
    } cases[] = {
        {"an internal share needs no entry", {}, "local", &local, nullptr, {}},
        {"create", {}, "usbshare1", &usb1, nullptr, {{"usbshare1", kUsb1}}},
        {"change keeps what was indexed",
         {{"usbshare1", {{"indexed", "yes"}}}},
         "usbshare1",
         &usb1,
         nullptr,
         {{"usbshare1", withIndexed(kUsb1)}}},
        {"rename replaces an older section of the new name",
         {{"usbshare1", kUsb1}, {"photos", {{"comment", "old"}}}},
         "usbshare1",
         &photos,
         nullptr,
         {{"photos", kPhotos}}},
        {"create with a GUID", {}, "usbshare1", &usb1, "G1", {{"G1", kUsb1}, {"usbshare1", {{"guid", "G1"}}}}},
        {"change follows the stored GUID",
         {{"G1", {{"comment", "old"}}}, {"usbshare1", {{"guid", "G1"}}}},
         "usbshare1",
         &usb1,
         nullptr,
         {{"G1", kUsb1}, {"usbshare1", {{"guid", "G1"}}}}},
        {"rename with a GUID renames the name section",
         {{"G1", kUsb1}, {"usbshare1", {{"guid", "G1"}}}, {"photos", {{"comment", "old"}}}},
         "usbshare1",
         &photos,
         "G1",
         {{"G1", kPhotos}, {"photos", {{"guid", "G1"}}}}},
    };
    for (const Case &c : cases) {
        // Removing the file first makes an empty starting state mean no file at all, rather than
        // the result of the case before.
        unlink(VEMO_SHARE_MAP_PATH);
        if (!c.before.empty()) WriteMap(c.before);
        EXPECT_EQ(VEMOShareMapSet(c.name, c.record, c.guid), 0) << c.what;
        EXPECT_EQ(ReadMap(), c.after) << c.what;
        // The mode is checked just where the call itself made the file; in the other cases
        // WriteMap made it beforehand.
        if (c.before.empty() && !c.after.empty()) {
            struct stat st;
            ASSERT_EQ(stat(VEMO_SHARE_MAP_PATH, &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0644u) << c.what;
        }
    }
    // Media indexing on marks the entry.
    unlink(VEMO_SHARE_MAP_PATH);
    // The seeded section has no "indexed" pair, so the one found afterwards comes from the
    // record's status.
    WriteMap({{"usbshare1", kUsb1}});
    VEMOSHARE indexed = Record("usbshare1", VEMO_SHARE_STATUS_MEDIAINDEX);
    EXPECT_EQ(VEMOShareMapSet("usbshare1", &indexed, nullptr), 0);
    EXPECT_EQ(ReadMap()["usbshare1"]["indexed"], "yes");
    // A share smb.conf does not hold cannot be recorded.
    VLIBCErrorStateSetCode(0);
    // Without a record the share has to be found by its name, and the code for a miss differs from
    // the one the lookup calls give.
    EXPECT_EQ(VEMOShareMapSet("nosuch", nullptr, nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_NOT_FOUND);
    EXPECT_EQ(VEMOShareMapSet(nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
}

TEST(ShareMap, GetBuildsRecordsFromSections)
{
    Fixture();
    VEMOSHARE *p = nullptr;
    // Results: 0 when no record can be given, 1 for a record, 2 for a record whose name a share in
    // smb.conf already has, and -1 for an error.
    EXPECT_EQ(VEMOShareMapGet("usbshare1", &p), 0);  // no map file
    WriteMap({{"G1",
               {{"path", "/volumeUSB2/usbshare2"},
                {"display name", "usbshare2"},
                {"guest ok", "yes"},
                {"writeable", "yes"},
                {"read list", "nobody,bob,nobody"}}},
              {"usbshare2", {{"guid", "G1"}}},
              {"G2", {{"path", "/volumeUSB3/usbshare3"}, {"display name", "photos"}}},
              {"nameless", {{"path", "/volumeUSB4/usbshare4"}}},
              {"pathless", {{"display name", "pathless"}}},
              {"loop1", {{"guid", "loop2"}}},
              {"loop2", {{"guid", "loop1"}}}});
    // The section asked for holds nothing but a GUID, so the path and access values have to come
    // from G1.
    ASSERT_EQ(VEMOShareMapGet("usbshare2", &p), 1);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->szName, "usbshare2");
    EXPECT_STREQ(p->szPath, "/volumeUSB2/usbshare2");
    // Both "nobody" entries are dropped from the stored list, at its start and at its end.
    EXPECT_STREQ(p->szROList, "bob");
    EXPECT_EQ(p->fType, VEMO_SHARE_FTYPE_RW);
    // "photos" is also a share of the database.
    VLIBCErrorStateSetCode(0);
    // A name clash still fills the record, so the caller can see which share is in conflict.
    EXPECT_EQ(VEMOShareMapGet("G2", &p), 2);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_SHARE_EXISTS);
    EXPECT_STREQ(p->szName, "photos");
    EXPECT_STREQ(p->szPath, "/volumeUSB3/usbshare3");
    VEMOShareFree(p);
    // Cleared after the free so that the checks below can prove that a miss leaves the pointer
    // alone.
    p = nullptr;
    // The two loop sections point at each other, so following GUIDs has to end rather than go
    // round for ever.
    for (const char *key : {"nosuch", "nameless", "loop1"}) EXPECT_EQ(VEMOShareMapGet(key, &p), 0) << key;
    EXPECT_EQ(p, nullptr);
    // A missing path is an error, whereas the missing display name above just counts as nothing
    // found.
    EXPECT_EQ(VEMOShareMapGet("pathless", &p), -1);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(VEMOShareMapGet("", &p), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    EXPECT_EQ(VEMOShareMapGet("G1", nullptr), -1);
}
