// The space map reader on map files: the box fixture in the map's written
// form (checked against the schema kept beside this test), then documents
// whose faults drop what their element's rule says.
#include <string>
#include <vector>

#include "space_fixtures.h"
#include "testkit.h"
#include "vemo_lvm.h"
#include "vemo_raid.h"
#include "vemo_space.h"

using namespace vemo::test;
using namespace space_fixtures;

namespace {

// Each test that uses this path writes its own document here first. The name has to end in .xml,
// as the parser refuses other names with -1.
const char *kMap = "/tmp/space/space_mapping.xml";

// Ends in a slash, so a fixture's file name is appended as it is.
std::string MapDir() { return SourceDir() + "/tests/spaces/space_maps/"; }

// The paths in list order, so a comparison also checks the order of the RAIDs. A space without
// RAIDs gives an empty vector. Every node must have its pInfo set, as it is read without a check.
std::vector<std::string> RaidPaths(const SPACE_INFO *s)
{
    std::vector<std::string> out;
    for (const RAID_LIST *r = s->pRaidList; r; r = r->next) out.emplace_back(r->pInfo->szPath);
    return out;
}

// One line for each LV: kind, reference, path and device, parted by spaces. A space without a VG
// and a VG without LVs both give an empty vector, so a test that must tell them apart has to look
// at pVG as well.
std::vector<std::string> LvLines(const SPACE_INFO *s)
{
    std::vector<std::string> out;
    if (!s->pVG) return out;
    for (const LVM_LV_INFO *lv = s->pVG->pLVList; lv; lv = lv->next)
        out.push_back(std::to_string(lv->kind) + " " + lv->szReference + " " + lv->szPath + " " + lv->szDevice);
    return out;
}

// A document of one space: its attributes and body.
std::string OneSpace(const std::string &attrs, const std::string &body)
{
    // Both strings go in unescaped, so they must already be well-formed XML. The body follows the
    // space tag directly, which lets a case choose the order of its device and reference elements.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<spaces>\n<space " + attrs + " >\n" + body +
           "</space>\n</spaces>\n";
}

// A pool on one RAID, /dev/md3. It is kept apart from the reference element so that the cases can
// join the two in either order.
const std::string kPoolDevice =
    "<device><lvm path=\"/dev/vg1\" uuid=\"U\" designed_pv_counts=\"1\" status=\"crashed\" total_size=\"10\" "
    "free_size=\"2\" pe_size=\"1\"><raids><raid path=\"/dev/md3\" uuid=\"R\" level=\"raid1\" version=\"1.2\">"
    "</raid></raids></lvm></device>\n";
// One volume, whose dev_path lies under the VG path of kPoolDevice. Read after that device it
// gives the line "1 /volume2 /dev/vg1/volume_2 /dev/mapper/vg1-volume_2".
const std::string kPoolReference =
    "<reference><volumes><volume path=\"/volume2\" dev_path=\"/dev/vg1/volume_2\"></volume></volumes>"
    "<iscsitrgs></iscsitrgs></reference>\n";

}  // namespace

// xmllint judges the fixtures without the reader, so a fixture that strays from the schema shows
// up here and not as a puzzling parse result in the tests below.
TEST(SpaceMap, FixturesPassTheSchema)
{
    for (const char *name : {"box.xml", "history.xml"}) {
        // Starts as a failure, so a status that was not filled in cannot pass for the 0 of a valid
        // document.
        int status = -1;
        const std::string out = ShellOutput(
            "xmllint --noout --schema '" + SourceDir() + "/tests/spaces/space_map.xsd' '" + MapDir() + name + "' 2>&1",
            &status);
        EXPECT_EQ(status, 0) << name << ": " << out;
    }
}

TEST(SpaceMap, BoxFixtureReadsEverySpace)
{
    WriteFile(kMap, ReadFile(MapDir() + "box.xml").value());
    SPACE_INFO *list = nullptr;
    // The return value is the number of spaces read, not a plain success code.
    ASSERT_EQ(space_map_file_parse(kMap, &list), 5);
    // The vector only borrows the nodes for access by index. The list still owns them and is freed
    // once, through its head.
    std::vector<SPACE_INFO *> s;
    for (SPACE_INFO *p = list; p; p = p->next) s.push_back(p);
    // Stops the test here if the links disagree with the returned count, since s[0] to s[4] are
    // used without further checks.
    ASSERT_EQ(s.size(), 5u);

    EXPECT_STREQ(s[0]->szPath, "/dev/md2");
    EXPECT_EQ(s[0]->type, SPACE_TYPE_VOLUME);
    EXPECT_STREQ(s[0]->szReference, "/volume1");
    EXPECT_STREQ(s[0]->szDevice, "/dev/md2");
    // This space lies directly on a RAID: no VG is made for it, and its device is the RAID itself.
    EXPECT_EQ(s[0]->pVG, nullptr);
    ASSERT_EQ(RaidPaths(s[0]), std::vector<std::string>{"/dev/md2"});
    EXPECT_EQ(s[0]->pRaidList->pInfo->level, RAID_LEVEL_6);  // "raid6+spare"
    EXPECT_STREQ(s[0]->pRaidList->pInfo->szUUID, "11111111:22222222:33333333:44444444");
    // Agrees with the number at the end of the path: /dev/md2 gives 2.
    EXPECT_EQ(s[0]->pRaidList->pInfo->mdNum, 2);

    SPACE_INFO *pool = s[1];
    EXPECT_EQ(pool->type, SPACE_TYPE_STORAGE_POOL);
    EXPECT_STREQ(pool->szReference, "@storage_pool");
    ASSERT_NE(pool->pVG, nullptr);
    EXPECT_STREQ(pool->pVG->szPath, "/dev/vg1");
    // The name is the path without its /dev/ part: /dev/vg1 gives vg1.
    EXPECT_STREQ(pool->pVG->szName, "vg1");
    EXPECT_STREQ(pool->pVG->szUUID, "VgUuid-0001");
    EXPECT_EQ(pool->pVG->designedPVCount, 2);
    EXPECT_EQ(pool->pVG->normal, 1);
    // 4294967296 is 2 to the power of 32, one more than 32 bits can hold. A size cut to 32 bits
    // anywhere on the way would arrive as 0.
    EXPECT_EQ(pool->pVG->ullTotalSize, 4294967296ull);
    EXPECT_EQ(pool->pVG->ullFreeSize, 1073741824ull);
    EXPECT_EQ(pool->pVG->ullExtentSize, 4194304ull);
    EXPECT_EQ(RaidPaths(pool), (std::vector<std::string>{"/dev/md3", "/dev/md4"}));
    EXPECT_EQ(pool->pRaidList->pInfo->level, RAID_LEVEL_10);  // not RAID 1
    // The PV list of a pool names the same devices as its RAID list, in the same order.
    EXPECT_EQ(Items(pool->pVG->pPVList), (std::vector<std::string>{"/dev/md3", "/dev/md4"}));
    // Kind 1 is a volume and kind 2 an iSCSI LV. The volume is referenced by its mount path, the
    // iSCSI LV by its own device path. The mapper name joins VG and LV with a hyphen: vg1 and
    // volume_2 give vg1-volume_2.
    EXPECT_EQ(LvLines(pool), (std::vector<std::string>{"1 /volume2 /dev/vg1/volume_2 /dev/mapper/vg1-volume_2",
                                                       "2 /dev/vg1/iscsi_0 /dev/vg1/iscsi_0 /dev/mapper/vg1-iscsi_0"}));

    EXPECT_EQ(s[2]->type, SPACE_TYPE_SSD_CACHE);
    // The reference of a cache is the volume it serves, with the cache prefix already taken off.
    EXPECT_STREQ(s[2]->szReference, "/volume1");
    EXPECT_EQ(s[3]->type, SPACE_TYPE_UNUSED);
    EXPECT_EQ(s[3]->pRaidList->pInfo->level, RAID_LEVEL_LINEAR);
    EXPECT_EQ(s[4]->type, SPACE_TYPE_ISCSI_LUN);
    EXPECT_STREQ(s[4]->szReference, "/iscsi/lun7");
    // Frees all five nodes, so the pointers in s must not be used after this.
    space_info_free(list);
    list = nullptr;

    // A history copy's member lists are not read.
    WriteFile("/tmp/space/history.xml", ReadFile(MapDir() + "history.xml").value());
    ASSERT_EQ(space_map_file_parse("/tmp/space/history.xml", &list), 1);
    EXPECT_EQ(list->pRaidList->pInfo->pDisks, nullptr);
    space_info_free(list);
}

// A missing file and an empty root both mean no spaces and return 0. A bad name, another root tag
// or broken XML returns -1 and logs the reason.
TEST(SpaceMap, WholeDocumentFailures)
{
    struct Case {
        const char *what;
        const char *file;
        const char *content;  // NULL: no file
        int want;
        const char *log;
    } cases[] = {
        {"missing file", "/tmp/space/none.xml", nullptr, 0, nullptr},
        {"name without .xml", "/tmp/space/map.txt", "<spaces></spaces>", -1, "Bad parameters"},
        {"other root", "/tmp/space/a.xml",
         "<?xml version=\"1.0\"?>\n<volumes><space path=\"/dev/md2\" reference=\"/volume1\"></space></volumes>\n", -1,
         "Bad root tag name volumes"},
        {"not XML", "/tmp/space/b.xml", "<spaces><space>", -1, "Failed to parse /tmp/space/b.xml"},
        {"empty root", "/tmp/space/c.xml", "<spaces>\n</spaces>\n", 0, nullptr},
    };
    for (const Case &c : cases) {
        // The missing-file case writes nothing and relies on no other test creating none.xml.
        if (c.content) WriteFile(c.file, c.content);
        SPACE_INFO *list = nullptr;
        // Made before the parse so that it catches the messages, and anew for each case so that an
        // earlier case's message cannot satisfy this one.
        SyslogCapture log;
        EXPECT_EQ(space_map_file_parse(c.file, &list), c.want) << c.what;
        // Holds for the results 0 and -1 alike: without a space to hand out, the caller's pointer
        // stays null.
        EXPECT_EQ(list, nullptr) << c.what;
        if (c.log) {
            EXPECT_TRUE(log.Contains(c.log)) << c.what << ": " << log.Joined();
        }
    }
    SPACE_INFO *list = nullptr;
    // An absent map would return 0, so -1 shows that the null argument itself was refused.
    EXPECT_EQ(space_map_file_parse(kMap, nullptr), -1);
    EXPECT_EQ(space_map_file_parse(nullptr, &list), -1);
}

// Every document holds one space, and that space survives each fault: only the faulty part inside
// it is lost. An unknown attribute drops its whole element, while a bad RAID level is logged and
// the RAID stays in the list.
TEST(SpaceMap, FaultsDropWhatTheirRuleSays)
{
    struct Case {
        const char *what;
        std::string doc;
        const char *log;  // NULL: nothing expected
        // The space type as a bare number: 1 is a volume, 2 a LUN, 4 a storage pool and 8 an SSD
        // cache. The log of the SSD cache case prints the same 8.
        int type;
        // Mostly the space's own attribute, but a volume element can replace it: "somewhere"
        // becomes "/volume4". For a cache, the prefix and the one character after it are cut,
        // whatever that character is: "@ssd_cache/volume1" gives "volume1", and the bare prefix
        // gives an empty string.
        const char *reference;
        std::vector<std::string> raids;
        // Checked apart from the LVs because a VG can be there without any. With the reference in
        // front of the device, the VG is read but its volume is lost.
        bool hasVG;
        std::vector<std::string> lvs;
        // clang-format off
    } cases[] = {
        {"pool read in order", OneSpace("path=\"/dev/vg1\" reference=\"@storage_pool\"", kPoolDevice + kPoolReference),
         nullptr, 4, "@storage_pool", {"/dev/md3"}, true,
         {"1 /volume2 /dev/vg1/volume_2 /dev/mapper/vg1-volume_2"}},
        {"reference before device",
         OneSpace("path=\"/dev/vg1\" reference=\"@storage_pool\"", kPoolReference + kPoolDevice),
         "<reference> SHOULD not be in front of <devices>", 4, "@storage_pool", {"/dev/md3"}, true, {}},
        {"unknown lvm attribute drops the VG",
         OneSpace("path=\"/dev/vg1\" reference=\"@storage_pool\"",
                  "<device><lvm path=\"/dev/vg1\" colour=\"red\"><raids><raid path=\"/dev/md3\" uuid=\"R\" "
                  "level=\"raid1\" version=\"1.2\"></raid></raids></lvm></device>"),
         "Unknown attr: 'colour'", 4, "@storage_pool", {}, false, {}},
        {"unknown raid attribute drops the RAID",
         OneSpace("path=\"/dev/md2\" reference=\"/volume1\"",
                  "<device><raid path=\"/dev/md2\" uuid=\"R\" level=\"raid1\" version=\"1.2\" size=\"9\"></raid>"
                  "</device>"),
         "Unknown attr: 'size'", 1, "/volume1", {}, false, {}},
        {"unknown volume attribute drops the volume",
         OneSpace("path=\"/dev/md2\" reference=\"/volume1\"",
                  "<device></device><reference><volume path=\"/volume9\" dev_path=\"/dev/md2\" x=\"1\"></volume>"
                  "</reference>"),
         "Unknown attr: 'x'", 1, "/volume1", {}, false, {}},
        {"LV without a slash",
         OneSpace("path=\"/dev/vg1\" reference=\"@storage_pool\"",
                  kPoolDevice + "<reference><volumes><volume path=\"/volume2\" dev_path=\"volume_2\"></volume>"
                                "</volumes></reference>"),
         "not lv path: volume_2", 4, "@storage_pool", {"/dev/md3"}, true, {}},
        {"volume of an SSD cache",
         OneSpace("path=\"/dev/md5\" reference=\"@ssd_cache:/volume1\"",
                  "<device></device><reference><volumes><volume path=\"/volume2\" dev_path=\"/dev/md5\"></volume>"
                  "</volumes></reference>"),
         "can not distinguish which space it is referenced: 8", 8, "/volume1", {}, false, {}},
        {"iscsitrg of a volume",
         OneSpace("path=\"/dev/md2\" reference=\"/volume1\"",
                  "<device></device><reference><iscsitrgs><iscsitrg path=\"/iscsi/x\" dev_path=\"/dev/md2\">"
                  "</iscsitrg></iscsitrgs></reference>"),
         "not iscsitrg tag", 1, "/volume1", {}, false, {}},
        {"a volume element makes a volume",
         OneSpace("path=\"/dev/md2\" reference=\"somewhere\"",
                  "<device></device><reference><volume path=\"/volume4\" dev_path=\"/dev/md2\"></volume>"
                  "</reference>"),
         nullptr, 1, "/volume4", {}, false, {}},
        {"bad level", OneSpace("path=\"/dev/md2\" reference=\"/volume1\"",
                               "<device><raid path=\"/dev/md2\" uuid=\"R\" level=\"raid7\" version=\"1.2\"></raid>"
                               "</device>"),
         "bad parameters: raid_level='raid7'", 1, "/volume1", {"/dev/md2"}, false, {}},
        {"cache prefix without colon", OneSpace("path=\"/dev/md5\" reference=\"@ssd_cache/volume1\"", ""), nullptr, 8,
         "volume1", {}, false, {}},
        {"bare cache prefix", OneSpace("path=\"/dev/md5\" reference=\"@ssd_cache\"", ""), nullptr, 8, "", {}, false, {}},
        {"other reference is a LUN", OneSpace("path=\"/dev/md5\" reference=\"@other\"", ""), nullptr, 2, "@other", {},
         false, {}},
    };
    // clang-format on
    for (const Case &c : cases) {
        WriteFile(kMap, c.doc);
        SPACE_INFO *list = nullptr;
        SyslogCapture log;
        // The count stays 1 in spite of the fault. The test must stop if it does not, because the
        // checks below read through list.
        ASSERT_EQ(space_map_file_parse(kMap, &list), 1) << c.what;
        if (c.log) {
            EXPECT_TRUE(log.Contains(c.log)) << c.what << ": " << log.Joined();
        }
        EXPECT_EQ(list->type, c.type) << c.what;
        EXPECT_STREQ(list->szReference, c.reference) << c.what;
        EXPECT_EQ(RaidPaths(list), c.raids) << c.what;
        EXPECT_EQ(list->pVG != nullptr, c.hasVG) << c.what;
        EXPECT_EQ(LvLines(list), c.lvs) << c.what;
        space_info_free(list);
    }

    // A VG path outside /dev keeps the path and leaves the name empty.
    WriteFile(kMap, OneSpace("path=\"/dev/vg1\" reference=\"@storage_pool\"",
                             "<device><lvm path=\"vg1\" uuid=\"U\" status=\"normal\"><raids></raids></lvm></device>"));
    SPACE_INFO *list = nullptr;
    SyslogCapture log;
    ASSERT_EQ(space_map_file_parse(kMap, &list), 1);
    EXPECT_TRUE(log.Contains("Bad vg path: vg1"));
    // A bad path costs only the name, unlike an unknown attribute, which drops the VG. The size
    // attributes are absent here too, and that does not drop it either.
    EXPECT_STREQ(list->pVG->szPath, "vg1");
    EXPECT_STREQ(list->pVG->szName, "");
    EXPECT_EQ(list->pVG->normal, 1);
    space_info_free(list);
}
