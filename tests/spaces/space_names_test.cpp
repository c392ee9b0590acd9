// Names of spaces: unused paths and ids from the map file, the md sysfs
// tree, the building files, the space meta file and the layer table; LV
// names of a pool and its meta area (fixture files at the box's paths).
#include <endian.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "../devices/ebox_fixtures.h"
#include "md_fixtures.h"
#include "space_fixtures.h"
#include "testkit.h"
#include "vemo_flashcache.h"
#include "vemo_pool_meta.h"
#include "vemo_space_names.h"
#include "vemo_vspace.h"
#include "vemo_vspace_table.h"
#include "vlibc_error.h"

using space_fixtures::Items;
using space_fixtures::Space;
using vemo::test::WriteFile;

namespace {

// The tests write their map here, where the code under test looks for it.
const char kMap[] = "/tmp/space/space_mapping.xml";

// Wraps the given space elements in the header and the root element, so an empty argument gives a
// valid map without spaces.
std::string Map(const std::string &spaces)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<spaces>\n" + spaces + "</spaces>\n";
}

// A volume on one md array, without VG.
std::string Volume(const std::string &md, const std::string &volume)
{
    // The volume sits directly on its array, so the md path serves as the path of the space, of
    // the array and of the volume's device.
    return "<space path=\"" + md + "\" reference=\"" + volume + "\" >\n<device><raid path=\"" + md +
           "\" uuid=\"u\" level=\"raid1\" version=\"1.2\"></raid></device>\n<reference><volume path=\"" + volume +
           "\" dev_path=\"" + md + "\"></volume></reference>\n</space>\n";
}

// A pool /dev/vgN on md3 with the given LUN LVs (name, LUN path).
std::string Pool(const std::vector<std::pair<std::string, std::string>> &luns, const std::string &vg = "/dev/vg1")
{
    // Each LUN gets a dev_path made of the VG and the LV name, such as /dev/vg1/iscsi_0. This is
    // where the map shows that the name is in use.
    std::string trgs;
    for (const auto &[name, lun] : luns)
        trgs += "<iscsitrg path=\"" + lun + "\" dev_path=\"" + vg + "/" + name + "\"></iscsitrg>";
    // The array named here is /dev/md3, so tests that write a pool also create that array with
    // Md(3).
    return "<space path=\"" + vg + "\" reference=\"@storage_pool\" >\n<device><lvm path=\"" + vg +
           "\" uuid=\"VG\" "
           "designed_pv_counts=\"1\" status=\"normal\" total_size=\"10\" free_size=\"2\" pe_size=\"1\"><raids>"
           "<raid path=\"/dev/md3\" uuid=\"R\" level=\"raid1\" version=\"1.2\"></raid></raids></lvm></device>\n"
           "<reference><volumes></volumes><iscsitrgs>" +
           trgs + "</iscsitrgs></reference>\n</space>\n";
}

// Writes an array of two members in sync. The partitions carry its number, sda2 and sdb2 for md2,
// so two arrays do not share a partition.
void Md(int num)
{
    md_fixtures::Array a;
    a.num = num;
    a.members = {{"sda" + std::to_string(num), "in_sync", "0"}, {"sdb" + std::to_string(num), "in_sync", "1"}};
    md_fixtures::WriteArray(a);
}

std::vector<std::string> Unused(int kind, int n)
{
    // The names are copied before the list is freed. The check is an EXPECT, because a fatal one
    // cannot be used in a function that returns a value.
    SzList *list = VLIBCSzListAlloc(512);
    EXPECT_EQ(space_path_unused_get(kind, n, &list), 0) << kind;
    std::vector<std::string> out = Items(list);
    VLIBCSzListFree(list);
    return out;
}

using Names = std::vector<std::string>;

std::string BE(uint32_t v)
{
    // The bytes are stored most significant first whatever the host's order, so 1 becomes 00 00 00
    // 01.
    const uint32_t w = htobe32(v);
    return std::string(reinterpret_cast<const char *>(&w), 4);
}

std::string Field(const std::string &text, size_t width = 1024)
{
    std::string f = text;
    // Fills up with zero bytes to the fixed width. A longer text would be cut, without room for a
    // terminator.
    f.resize(width, '\0');
    return f;
}

void MetaArea(const std::vector<std::pair<std::string, std::string>> &records)
{
    // The header is a 64-byte field and two 4-byte numbers, the second being the record count, 72
    // bytes in all. Each record adds two fields of 1024 bytes, so an area with one record has 72 +
    // 2048 = 2120 bytes.
    std::string a = Field("VEMOTRIX_POOL_META_SUPER_BLOCK", 64) + BE(1) + BE(static_cast<uint32_t>(records.size()));
    for (const auto &[k, v] : records) a += Field(k) + Field(v);
    WriteFile("/dev/vg1/vemo_vg_reserved_area", a);
}

}  // namespace

TEST(SpaceNames, MdPathsSkipArraysAndOtherProcessesBuilds)
{
    Md(2);
    Md(3);
    EXPECT_EQ(Unused(SPACE_PATH_MD, 2), (Names{"/dev/md4", "/dev/md5"}));

    // A build of another (living) process claims md4; one of this process
    // does not claim md5.
    vemo::test::FakeProcess other("builder");
    // The process id stands both in the file name and in the text, and the two have to agree.
    WriteFile("/tmp/space/space_building_" + std::to_string(other.Pid()) + "_1",
              "pid=" + std::to_string(other.Pid()) + "\npath=/dev/md4\nspace_type=1\n");
    WriteFile("/tmp/space/space_building_" + std::to_string(getpid()) + "_1",
              "pid=" + std::to_string(getpid()) + "\npath=/dev/md5\nspace_type=1\n");
    // md2 and md3 exist and md4 is claimed by the other process, so md5 comes first although this
    // process has a building file for it.
    EXPECT_EQ(Unused(SPACE_PATH_MD, 2), (Names{"/dev/md5", "/dev/md6"}));
    // Asking for no names succeeds with an empty list.
    EXPECT_EQ(Unused(SPACE_PATH_MD, 0), Names{});
}

TEST(SpaceNames, VolumePathsFromTheMap)
{
    WriteFile(kMap, Map(Volume("/dev/md2", "/volume1") + Volume("/dev/md4", "/volume3")));
    // Gaps are filled first: 1 and 3 are taken, which leaves 2 and then 4.
    EXPECT_EQ(Unused(SPACE_PATH_VOLUME, 2), (Names{"/volume2", "/volume4"}));

    // A box without RAID whose expansion units are supported starts at 2.
    WriteFile("/etc.defaults/vemoinfo.conf", "supportraid=\"no\"\n");
    ebox_fixtures::SupportUnits();
    WriteFile(kMap, Map(Volume("/dev/md2", "/volume3")));
    // /volume1 is free here and is still passed over, because the numbering starts at 2; 3 is
    // taken, so 4 follows.
    EXPECT_EQ(Unused(SPACE_PATH_VOLUME, 2), (Names{"/volume2", "/volume4"}));
}

TEST(SpaceNames, VgPathsSkipNodesAndSpaces)
{
    // An empty file is enough, since it is the existence of a node that takes the name. The entry
    // under /dev/mapper takes vg2 through the part of its name before the dash.
    WriteFile("/dev/vg1", "");
    WriteFile("/dev/mapper/vg2-x", "");
    // A pool claims its VG path (the pool and its LVs); a plain volume on
    // md2 claims none.
    Md(3);
    WriteFile(kMap, Map(Volume("/dev/md2", "/volume1") + Pool({{"iscsi_0", "/iscsi/a"}}, "/dev/vg3")));
    EXPECT_EQ(Unused(SPACE_PATH_VG, 2), (Names{"/dev/vg4", "/dev/vg5"}));
    // The names in use lie below 1000, so the first candidate of this kind is free at once.
    EXPECT_EQ(Unused(SPACE_PATH_VG_FROM_1000, 1), (Names{"/dev/vg1000"}));
    SzList *list = VLIBCSzListAlloc(512);
    EXPECT_EQ(space_vg_path_unused_get(2, 1, &list), 0);
    EXPECT_EQ(Items(list), (Names{"/dev/vg4"}));
    VLIBCSzListFree(list);
    EXPECT_EQ(space_vg_path_unused_get(1, 1, nullptr), -1);
}

TEST(SpaceNames, ReuseIdsFromTheMetaFile)
{
    // Without a meta file no id is taken, so the numbering starts at 1.
    EXPECT_EQ(Unused(SPACE_PATH_REUSE_ID, 2), (Names{"reuse_1", "reuse_2"}));
    WriteFile(SPACE_META_FILE,
              "[/dev/md2]\n\t desc=\"\"\n\t reuse_space_id=\"reuse_1\"\n"
              "[/dev/vg1]\n\t desc=\"x\"\n\t reuse_space_id=\"reuse_3\"\n");
    // The file holds 1 and 3, so 2 fills the gap and 4 follows.
    EXPECT_EQ(Unused(SPACE_PATH_REUSE_ID, 2), (Names{"reuse_2", "reuse_4"}));
    char id[16];
    ASSERT_EQ(space_reuse_id_unused_get(id, sizeof id), 0);
    EXPECT_STREQ(id, "reuse_2");
    // "reuse_2" needs 8 bytes with its terminator, twice what is here.
    char tiny[4];
    EXPECT_EQ(space_reuse_id_unused_get(tiny, sizeof tiny), -1) << "a cut id is refused";
    EXPECT_EQ(space_reuse_id_unused_get(nullptr, 8), -1);
}

namespace {

// Count the calls, so the test can show that a configuration which was fetched is also given back.
int gConfGets = 0, gConfFrees = 0;
// The flash cache layer's configuration: a list of two caches.
FLASH_CACHE_ENTRY gThirdCache = [] {
    // The other fields start at zero, so next is null and ends the list. The cast is needed
    // because szName is not const, and the literal behind it must not be written to.
    FLASH_CACHE_ENTRY e{};
    e.szName = const_cast<char *>("ssd_3");
    return e;
}();
// Defined after gThirdCache, whose address it takes as its next entry.
FLASH_CACHE_ENTRY gFirstCache = [] {
    FLASH_CACHE_ENTRY e{};
    e.szName = const_cast<char *>("ssd_1");
    e.next = &gThirdCache;
    return e;
}();
void *RecordingConfGet()
{
    ++gConfGets;
    return &gFirstCache;
}
// Counts without freeing, because the entries are static objects and not heap memory.
void RecordingConfFree(void *) { ++gConfFrees; }

}  // namespace

TEST(SpaceNames, SsdCacheIdsReadTheLayerConfigurations)
{
    // ReplaceRows is given no count, so the second row, left all zero, marks the end of the table.
    VSPACE_LAYER_IMPL rows[2] = {};
    rows[0].type = VSPACE_LAYER_FCACHE;
    rows[0].szName = "FCACHE";
    rows[0].ConfGet = RecordingConfGet;
    rows[0].ConfFree = RecordingConfFree;
    vemo::vspace::ReplaceRows(rows);
    // The list holds ssd_1 and ssd_3, so 2 and 4 are the first two free numbers.
    EXPECT_EQ(Unused(SPACE_PATH_SSD_CACHE_ID, 2), (Names{"ssd_2", "ssd_4"}));
    EXPECT_EQ(gConfGets, 1);
    EXPECT_EQ(gConfFrees, 1);
    // rows is a local array, so the table must stop using it before the test returns.
    vemo::vspace::ReplaceRows(nullptr);
}

TEST(SpaceNames, BadKindsAndLists)
{
    vemo::test::SyslogCapture log;
    SzList *list = VLIBCSzListAlloc(512);
    EXPECT_EQ(space_path_unused_get(7, 1, &list), -1);
    EXPECT_EQ(space_path_unused_get(0, 1, &list), -1);
    EXPECT_TRUE(log.Contains("Bad parameters: type=7")) << log.Joined();
    // A negative count is logged but still succeeds and leaves the list empty, while an unknown
    // kind is refused with -1.
    EXPECT_EQ(space_path_unused_get(1, -1, &list), 0);
    EXPECT_TRUE(log.Contains("Bad parameters, pathCount: -1")) << log.Joined();
    EXPECT_EQ(list->nItem, 0);
    VLIBCSzListFree(list);
    SzList *none = nullptr;
    // The list has to be allocated before the call.
    EXPECT_EQ(space_path_unused_get(1, 1, &none), -1);
}

TEST(SpaceNames, LvNamesToPathsAndBack)
{
    // Gives iscsi_4 a LUN path; iscsi_5 has no record, so that name can be recognised but not
    // resolved.
    MetaArea({{"iscsi_4", "/iscsi/lun-a"}});
    VEMO_BLOCK *block = space_block_alloc();
    strcpy(block->szSpacePath, "/volume7");
    block->spaceType = SPACE_TYPE_VOLUME;
    // The path comes from the name for volume_3, from the meta area for iscsi_4 and from the block
    // for "lv", which fails without one. iscsi_5 succeeds with an empty path. The reserved area
    // succeeds too, but leaves both outputs alone.
    const struct {
        const char *name;
        VEMO_BLOCK *block;
        int rc;
        const char *path;
        int type;
    } cases[] = {
        {"volume_3", nullptr, 0, "/volume3", 1}, {"iscsi_4", nullptr, 0, "/iscsi/lun-a", 2},
        {"iscsi_5", nullptr, 0, "", 2},          {"lv", block, 0, "/volume7", 1},
        {"lv", nullptr, -1, "keep", -5},         {"vemo_vg_reserved_area", nullptr, 0, "keep", -5},
        {"swap", nullptr, -1, "keep", -5},
    };
    for (const auto &c : cases) {
        SPACE_LV_NAME_TO_PATH_REQ req{c.block, c.name, "/dev/vg1"};
        // "keep" and -5 are marks: where they are still there after the call, the function did not
        // write to its outputs.
        char buf[64] = "keep";
        int type = -5;
        EXPECT_EQ(space_pool_lv_name_to_path(&req, buf, sizeof buf, &type), c.rc) << c.name;
        EXPECT_STREQ(buf, c.path) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
    }
    space_block_free(block);

    // The way back: the number of /volume3 is put into the LV name.
    SPACE_LV_NAME_PARSE_REQ vol{"/volume3", nullptr, nullptr};
    char name[32];
    ASSERT_EQ(space_pool_lv_name_parse(&vol, name, sizeof name), 0);
    EXPECT_STREQ(name, "volume_3");
    SPACE_LV_NAME_PARSE_REQ lv{"lv", nullptr, nullptr};
    ASSERT_EQ(space_pool_lv_name_parse(&lv, name, sizeof name), 0);
    EXPECT_STREQ(name, "lv");
    // A LUN recorded in the meta area keeps its LV name over a preferred one.
    SPACE_LV_NAME_PARSE_REQ recorded{"/iscsi/lun-a", "/dev/vg1", "iscsi_9"};
    ASSERT_EQ(space_pool_lv_name_parse(&recorded, name, sizeof name), 0);
    EXPECT_STREQ(name, "iscsi_4");
    // This LUN has no record in the meta area, so the preferred name is taken.
    SPACE_LV_NAME_PARSE_REQ preferred{"/iscsi/lun-b", "/dev/vg1", "iscsi_9"};
    ASSERT_EQ(space_pool_lv_name_parse(&preferred, name, sizeof name), 0);
    EXPECT_STREQ(name, "iscsi_9");
    // "volume_3" needs 9 bytes with its terminator, so 4 cannot hold it.
    char small[4];
    EXPECT_EQ(space_pool_lv_name_parse(&vol, small, sizeof small), -1) << "never cut";
    // Neither a record nor a preferred name can be used without a pool, so there is nothing to
    // derive a name from.
    SPACE_LV_NAME_PARSE_REQ noPool{"/iscsi/lun-b", nullptr, nullptr};
    EXPECT_EQ(space_pool_lv_name_parse(&noPool, name, sizeof name), -1);
}

TEST(SpaceNames, NewLunNameIsTheFirstFreeOfThePool)
{
    Md(3);
    // An area with a header and no records, so the new LUN cannot be found there and a name has to
    // be chosen.
    MetaArea({});
    WriteFile(kMap, Map(Pool({{"iscsi_0", "/iscsi/a"}, {"iscsi_2", "/iscsi/c"}})));
    // An empty preferred name counts as none given.
    SPACE_LV_NAME_PARSE_REQ req{"/iscsi/new", "/dev/vg1", ""};
    char name[32] = "";
    ASSERT_EQ(space_pool_lv_name_parse(&req, name, sizeof name), 0);
    // The map holds 0 and 2 for this pool, so 1 is the first free number.
    EXPECT_STREQ(name, "iscsi_1");

    SPACE_LV_NAME_PARSE_REQ other{"/iscsi/new", "/dev/vg7", nullptr};
    EXPECT_EQ(space_pool_lv_name_parse(&other, name, sizeof name), -1) << "no such pool";
}

TEST(SpaceNames, SplitFromList)
{
    SPACE_INFO *a = Space(1, 2, "/dev/md2", "/volume1");
    SPACE_INFO *b = Space(1, 2, "/dev/md3", "/volume2");
    SPACE_INFO *c = Space(1, 2, "/dev/md4", "/volume3");
    // Has the same values as b but is a separate record, which shows that the split goes by
    // address.
    SPACE_INFO *stranger = Space(1, 2, "/dev/md3", "/volume2");
    SPACE_INFO *list = nullptr;
    for (SPACE_INFO *s : {a, b, c}) space_info_push(&list, s);

    EXPECT_EQ(space_split_from_list(stranger, &list), nullptr) << "equal but not the same record";
    EXPECT_EQ(list, a);
    EXPECT_EQ(a->next, b);
    // Taking a record from the middle joins its neighbours, a to c, and clears the next of the one
    // taken out.
    EXPECT_EQ(space_split_from_list(b, &list), b);
    EXPECT_EQ(b->next, nullptr);
    EXPECT_EQ(a->next, c);
    // Taking the first record moves the caller's head on to c.
    EXPECT_EQ(space_split_from_list(a, &list), a);
    EXPECT_EQ(list, c);
    EXPECT_EQ(space_split_from_list(nullptr, &list), nullptr);
    EXPECT_EQ(space_split_from_list(c, nullptr), nullptr);
    // space_info_free releases a whole chain, so freeing the records one by one relies on a and b
    // having been cut loose. Otherwise c would be released twice.
    for (SPACE_INFO *s : {a, b, c, stranger}) space_info_free(s);
}
