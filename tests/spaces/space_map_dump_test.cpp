// The space map rebuilt from a bench box (image disks, stand-in arrays with
// space super blocks, real VGs over loop-backed arrays with a pool meta
// area), its history copies and the space meta file written beside it.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "bench_box_fixture.h"
#include "md_fixtures.h"
#include "space_fixtures.h"
#include "testkit.h"
#include "vemo_space.h"
#include "vlibc_error.h"

// Builds arrays, VGs and super blocks on image disks, runs the dump on them and compares what it
// leaves behind: the live map, a history copy with the member disks and the meta file. Setup goes
// from the bottom up, since an array needs its disks, a VG its arrays and a super block the UUIDs
// of both. Results are mostly read back through space_info_enum(), space_map_file_parse() and
// space_meta_enum(), so the writer is checked against its readers. State passes between the steps
// through fixed paths under /dev, /etc and /tmp/space rather than through objects in memory.
VEMO_TEST_FIXED_CLOCK();

using namespace vemo::test;
using namespace bench_box;

namespace {

// The dump writes to this name plus ".tmp" first, which the tests below look for or block.
const char kMap[] = "/tmp/space/space_mapping.xml";

// Replaces every "{name}" of the template by its value.
std::string Fill(std::string text, const std::map<std::string, std::string> &values)
{
    for (const auto &[name, value] : values) {
        const std::string key = "{" + name + "}";
        // The search goes on behind the inserted value, so a value that contains its own key
        // cannot loop for ever. A name without a value stays in the text as "{name}" and makes the
        // comparison fail.
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
            text.replace(at, key.size(), value);
    }
    return text;
}

// Matches by prefix alone, so links, folders and odd names come back too; a test that plants such
// entries has to filter them out itself.
std::vector<std::string> HistoryCopies()
{
    std::vector<std::string> out;
    for (const std::string &name : ListDir("/etc/space"))
        if (name.rfind("space_history_", 0) == 0) out.push_back(name);
    return out;
}

// The permission bits without the file type, or 0 when the path does not exist. A link is not
// followed.
mode_t Mode(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A space as the enumeration shows it: type, reference and arrays.
std::map<std::string, std::string> Seen(SPACE_INFO *list)
{
    // Keyed by path, so the order of the spaces does not matter, while the order of the arrays
    // within a space does. Two spaces with one path would collapse into one entry, which is why
    // callers also check the count.
    std::map<std::string, std::string> out;
    for (const SPACE_INFO *s = list; s; s = s->next) {
        std::string line = std::to_string(s->type) + " " + s->szReference;
        for (const RAID_LIST *r = s->pRaidList; r; r = r->next) line += std::string(" ") + r->pInfo->szPath;
        out[s->szPath] = line;
    }
    return out;
}

// Each meta entry as "description|reuse id", by space name; a bare "|" is an entry with both
// fields empty, unlike a name that is absent.
std::map<std::string, std::string> MetaSeen()
{
    std::map<std::string, std::string> out;
    SPACE_META *list = nullptr;
    // The result is not looked at: a list left null simply gives an empty map.
    space_meta_enum(nullptr, &list);
    for (const SPACE_META *m = list; m; m = m->next)
        out[m->szName] = std::string(m->szDescription) + "|" + m->szReuseSpaceId;
    space_meta_free(list);
    return out;
}

// The live map of the bench box below, in the order the md driver lists
// the arrays.
const char kBoxMap[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<spaces>
	<space path="/dev/md101" reference="/volumeX1" >
		<device>
			<raid path="/dev/md101" uuid="{md101}" level="raid1" version="1.2">
			</raid>
		</device>
		<reference>
			<volume path="/volumeX1" dev_path="/dev/md101">
			</volume>
		</reference>
	</space>
	<space path="/dev/md4" reference="/volume2" >
		<device>
			<raid path="/dev/md4" uuid="{md4}" level="raid1+spare" version="1.2">
			</raid>
		</device>
		<reference>
			<volume path="/volume2" dev_path="/dev/md4">
			</volume>
		</reference>
	</space>
	<space path="/dev/vg1" reference="@storage_pool" >
		<device>
			<lvm path="/dev/vg1" uuid="{vg1}" designed_pv_counts="2" status="normal" total_size="{total}" free_size="{free}" pe_size="4194304">
				<raids>
					<raid path="/dev/md3" uuid="{md3}" level="raid1" version="1.2">
					</raid>
					<raid path="/dev/md2" uuid="{md2}" level="raid1" version="1.2">
					</raid>
				</raids>
			</lvm>
		</device>
		<reference>
			<volumes>
				<volume path="/volume1" dev_path="/dev/vg1/volume_1">
				</volume>
			</volumes>
			<iscsitrgs>
				<iscsitrg path="/iscsi/lun1" dev_path="/dev/vg1/iscsi_1">
				</iscsitrg>
			</iscsitrgs>
		</reference>
	</space>
</spaces>
)";

// The bench box: a pool over md2 and md3 (both on sda and sdb) with a
// volume and a LUN, a volume on md4 (sdc, spare sde) and md101 (sdd)
// without a VG.
class BenchBox : public ::testing::Test {
protected:
    // The order matters: disks, then arrays, then PVs, VG and LVs, and the super blocks last,
    // because they carry UUIDs that exist only once the arrays and the VG do.
    void SetUp() override
    {
        Install();
        AddDisk("sda", "DISK-A", "SA1", {3, 4});
        AddDisk("sdb", "DISK-B", "SB1", {3, 4});
        AddDisk("sdc", "DISK-C", "SC1", {3});
        AddDisk("sdd", "DISK-D", "SD1", {3});
        AddDisk("sde", "DISK-E", "SE1", {3});
        ASSERT_EQ(Array("/dev/md2", RAID_LEVEL_1, {"/dev/sda3", "/dev/sdb3"}), 0);
        ASSERT_EQ(Array("/dev/md3", RAID_LEVEL_1, {"/dev/sda4", "/dev/sdb4"}), 0);
        // The trailing 1 makes the last member, sde3, a spare, which the map shows as level
        // "raid1+spare".
        ASSERT_EQ(Array("/dev/md4", RAID_LEVEL_1, {"/dev/sdc3", "/dev/sde3"}, 1), 0);
        ASSERT_EQ(Array("/dev/md101", RAID_LEVEL_1, {"/dev/sdd3"}), 0);
        struct stat st;
        ASSERT_EQ(stat("/dev/md2", &st), 0);
        // LVM needs real block devices below it, so the setup stops here with a clear message
        // instead of failing later in lvm_pv_create().
        ASSERT_TRUE(S_ISBLK(st.st_mode)) << "no loop devices";
        ASSERT_EQ(lvm_pv_create("/dev/md2"), 0);
        ASSERT_EQ(lvm_pv_create("/dev/md3"), 0);
        ASSERT_EQ(lvm_fixtures::Lvm("vgcreate vg1 /dev/md2 /dev/md3"), 0);
        ASSERT_EQ(Lv("vg1", "volume_1", 8), 0);
        ASSERT_EQ(Lv("vg1", "iscsi_1", 4), 0);
        // The volume's text shows up later as its description in the meta file, the LUN's as its
        // reference path.
        PoolMeta("vg1", {{"volume_1", "photos of the team"}, {"iscsi_1", "/iscsi/lun1"}});
        // The keys are the placeholder names of kBoxMap, so this map can be passed to Fill() once
        // the sizes are added.
        for (const char *md : {"md2", "md3", "md4", "md101"}) uuids[md] = RaidUuid(std::string("/dev/") + md);
        uuids["vg1"] = VgUuid("/dev/vg1");
        Block pool;
        pool.type = SPACE_TYPE_STORAGE_POOL;
        pool.description = "team pool";
        pool.reuseId = "reuse_1";
        pool.vgPath = "/dev/vg1";
        pool.vgUuid = uuids["vg1"];
        // Comes out as designed_pv_counts="2" in the map.
        pool.pvCount = 2;
        pool.raidUuids = {uuids["md2"], uuids["md3"]};
        // The block goes to both disks that carry the pool's arrays. The md101 disk, sdd, gets
        // none, so its space has to be worked out without one.
        WriteBlock({"/dev/sda", "/dev/sdb"}, pool);
        Block volume;
        volume.spacePath = "/volume2";
        volume.description = "backups";
        volume.reuseId = "reuse_2";
        volume.raidUuids = {uuids["md4"]};
        WriteBlock({"/dev/sdc", "/dev/sde"}, volume);
    }

    std::map<std::string, std::string> uuids;
};

}  // namespace

TEST_F(BenchBox, MapHistoryAndMetaFromTheDisks)
{
    // The history copy is named by the clock and the time zone, so both are fixed before the dump.
    FreezeClock(1767225600);  // 2026-01-01 00:00:00 UTC
    WriteFile("/etc/TZ", "UTC0\n");
    // A strict umask and an old map with mode 0600: the 0644 expected below can then come neither
    // from the umask nor from the file being replaced.
    umask(077);
    WriteFile(kMap, "a map of an older system\n", 0600);
    // Three spaces at this level: md101, md4 and the pool. The pool's volume and LUN are counted
    // as spaces only by the enumeration below, which gives 5.
    ASSERT_EQ(space_map_file_dump(), 3);

    LVM_VG_SB_LIST *vgs = nullptr;
    ASSERT_EQ(lvm_vg_sb_enum(&vgs), 1);
    // Sizes depend on how LVM lays out the VG, so they are read from it rather than written into
    // the template.
    std::map<std::string, std::string> values = uuids;
    values["total"] = std::to_string(vgs->pVG->ullSize);
    values["free"] = std::to_string(vgs->pVG->ullFree);
    lvm_vg_sb_list_free(vgs);
    const std::string map = ReadFile(kMap).value_or("");
    EXPECT_EQ(map, Fill(kBoxMap, values));
    EXPECT_EQ(SchemaErrors(kMap), "");
    EXPECT_EQ(Mode(kMap), 0644u);
    EXPECT_FALSE(Exists(std::string(kMap) + ".tmp"));

    // The history copy: the same spaces with the member disks.
    EXPECT_EQ(Mode("/etc/space"), 0700u);
    ASSERT_EQ(HistoryCopies(), std::vector<std::string>{"space_history_20260101_000000.xml"});
    const std::string copy = "/etc/space/space_history_20260101_000000.xml";
    EXPECT_EQ(Mode(copy), 0600u);
    EXPECT_EQ(SchemaErrors(copy), "");
    const std::string history = ReadFile(copy).value_or("");
    // Member disks appear in the history copy only; the exact text checked against kBoxMap above
    // has none.
    EXPECT_NE(
        history.find("\t\t\t\t\t\t<disks>\n"
                     "\t\t\t\t\t\t\t<disk status=\"normal\" dev_path=\"/dev/sda3\" model=\"DISK-A\" serial=\"SA1\" "
                     "partition_version=\"0\" slot=\"0\">\n\t\t\t\t\t\t\t</disk>\n"),
        std::string::npos)
        << history;
    EXPECT_NE(history.find("<disk status=\"spare\" dev_path=\"/dev/sde3\" model=\"DISK-E\" serial=\"SE1\""),
              std::string::npos)
        << history;

    // Read back by the enumeration as the same spaces.
    SPACE_FILTER all{};
    SPACE_INFO *list = nullptr;
    ASSERT_EQ(space_info_enum(&all, &list), 5);
    // The leading number is the type: 1 for a volume, 2 for a LUN, 4 for the pool. The pool's
    // "@storage_pool" in the map is read back as the VG path, and its volume and LUN list the
    // arrays of the whole VG.
    EXPECT_EQ(Seen(list), (std::map<std::string, std::string>{
                              {"/dev/md101", "1 /volumeX1 /dev/md101"},
                              {"/dev/md4", "1 /volume2 /dev/md4"},
                              {"/dev/vg1", "4 /dev/vg1 /dev/md3 /dev/md2"},
                              {"/dev/vg1/iscsi_1", "2 /iscsi/lun1 /dev/md3 /dev/md2"},
                              {"/dev/vg1/volume_1", "1 /volume1 /dev/md3 /dev/md2"},
                          }));
    space_info_free(list);

    // Four entries for five spaces: the LUN has none. The md101 entry exists but is empty, as no
    // super block describes it.
    EXPECT_EQ(MetaSeen(), (std::map<std::string, std::string>{
                              {"/dev/md101", "|"},
                              {"/dev/md4", "backups|reuse_2"},
                              {"/dev/vg1", "team pool|reuse_1"},
                              {"/dev/vg1/volume_1", "photos of the team|"},
                          }));
}

// The reference, the reference element and the meta entry by the space
// type of an array's super block.
TEST(SpaceMapDump, BlockTypeGivesReferenceAndMeta)
{
    Install();
    AddDisk("sda", "DISK-A", "SA1", {3});
    ASSERT_EQ(Array("/dev/md2", RAID_LEVEL_1, {"/dev/sda3"}), 0);
    // For the cache the path goes into the reference after "@ssd_cache:", yet the reference
    // element stays empty and no meta entry is written.
    const struct {
        int type;
        const char *spacePath;
        const char *reference;
        const char *referenceElement;  // the text inside <reference>
        bool meta;
    } cases[] = {
        {SPACE_TYPE_SSD_CACHE, "/volume1", "@ssd_cache:/volume1", "", false},
        {SPACE_TYPE_UNUSED, "", "@unused", "", true},
        {SPACE_TYPE_ISCSI_LUN, "/iscsi/lun7", "/iscsi/lun7",
         "\t\t\t<iscsitrg path=\"/iscsi/lun7\" dev_path=\"/dev/md2\">\n\t\t\t</iscsitrg>\n", true},
    };
    // Each round overwrites the block on the same disk and dumps over the files of the round
    // before.
    for (const auto &c : cases) {
        Block b;
        b.type = c.type;
        b.spacePath = c.spacePath;
        // The same description and reuse id in each round, so a difference in the meta file can
        // only come from the type.
        b.description = "desc";
        b.reuseId = "reuse_9";
        b.raidUuids = {RaidUuid("/dev/md2")};
        WriteBlock({"/dev/sda"}, b);
        ASSERT_EQ(space_map_file_dump(), 1) << c.type;
        EXPECT_EQ(SchemaErrors(kMap), "") << c.type;
        const std::string map = ReadFile(kMap).value_or("");
        EXPECT_NE(map.find(std::string("\t<space path=\"/dev/md2\" reference=\"") + c.reference + "\" >\n"),
                  std::string::npos)
            << map;
        EXPECT_NE(map.find(std::string("\t\t<reference>\n") + c.referenceElement + "\t\t</reference>\n"),
                  std::string::npos)
            << map;
        std::map<std::string, std::string> meta;
        // For the cache the expected map stays empty, so a leftover entry would fail the
        // comparison as well.
        if (c.meta) meta["/dev/md2"] = "desc|reuse_9";
        EXPECT_EQ(MetaSeen(), meta) << c.type;
    }
}

// md101 without a VG is /volumeX1 (above); md102 under vg3 is the volume
// /volume3 on that VG's LV "lv".
TEST(SpaceMapDump, ArrayAbove100UnderAVgIsItsVolume)
{
    Install();
    AddDisk("sdf", "DISK-F", "SF1", {3});
    // No super block is written in this test, so the space can only be worked out from the array
    // number and the VG above it.
    ASSERT_EQ(Array("/dev/md102", RAID_LEVEL_1, {"/dev/sdf3"}), 0);
    ASSERT_EQ(lvm_pv_create("/dev/md102"), 0);
    ASSERT_EQ(lvm_fixtures::Lvm("vgcreate vg3 /dev/md102"), 0);
    ASSERT_EQ(Lv("vg3", "lv", 8), 0);

    ASSERT_EQ(space_map_file_dump(), 1);
    EXPECT_EQ(SchemaErrors(kMap), "");
    const std::string map = ReadFile(kMap).value_or("");
    EXPECT_NE(map.find("\t<space path=\"/dev/vg3/lv\" reference=\"/volume3\" >\n"), std::string::npos) << map;
    EXPECT_NE(map.find("\t\t\t<volumes>\n\t\t\t\t<volume path=\"/volume3\" dev_path=\"/dev/vg3/lv\">\n"),
              std::string::npos)
        << map;
    SPACE_FILTER all{};
    SPACE_INFO *list = nullptr;
    ASSERT_EQ(space_info_enum(&all, &list), 1);
    EXPECT_EQ(Seen(list), (std::map<std::string, std::string>{{"/dev/vg3/lv", "1 /volume3 /dev/md102"}}));
    // Stops before the pointer is used below.
    ASSERT_NE(list->pVG, nullptr);
    EXPECT_STREQ(list->pVG->szUUID, VgUuid("/dev/vg3").c_str());
    // There is no block to give a designed count; the VG has one PV.
    EXPECT_EQ(list->pVG->designedPVCount, 1);
    space_info_free(list);
}

// An array whose members are all gone keeps the space the map had for it,
// with its meta entry; one the map did not know is left out.
TEST(SpaceMapDump, ArrayWithoutMembersTakesOverItsOldSpace)
{
    lvm_fixtures::InstallLvm();
    // Only the number is set, and no disks are added, so nothing on a member could tell what these
    // arrays were used for.
    for (int md : {5, 6, 7}) {
        md_fixtures::Array a;
        a.num = md;
        md_fixtures::WriteArray(a);
    }
    // The UUID is made from the path behind "/dev/", so "/dev/md5" gets "old-md5".
    auto raid = [](const std::string &md) {
        return "<device>\n<raid path=\"" + md + "\" uuid=\"old-" + md.substr(5) +
               "\" level=\"raid1\" version=\"1.2\">\n</raid>\n</device>\n";
    };
    // The old map knows md5 and md6 but not md7, the one that has to be left out.
    WriteFile(kMap,
              "<?xml version=\"1.0\"?>\n<spaces>\n"
              "<space path=\"/dev/md5\" reference=\"@unused\" >\n" +
                  raid("/dev/md5") +
                  "<reference>\n</reference>\n</space>\n"
                  "<space path=\"/dev/md6\" reference=\"/volume3\" >\n" +
                  raid("/dev/md6") +
                  "<reference>\n<volume path=\"/volume3\" dev_path=\"/dev/md6\">\n</volume>\n</reference>\n"
                  "</space>\n</spaces>\n");
    WriteFile(SPACE_META_FILE,
              "[/dev/md5]\n\t desc=\"spare shelf\"\n\t reuse_space_id=\"reuse_5\"\n"
              "[/dev/md6]\n\t desc=\"old photos\"\n\t reuse_space_id=\"reuse_6\"\n");

    // Both md5 and md6 are carried over; md7 brings the arrays to three but adds no space.
    ASSERT_EQ(space_map_file_dump(), 2);
    EXPECT_EQ(SchemaErrors(kMap), "");
    SPACE_INFO *list = nullptr;
    ASSERT_EQ(space_map_file_parse(kMap, &list), 2);
    // Type 16 is read back from the "@unused" reference alone, since the map holds no type
    // attribute.
    EXPECT_EQ(Seen(list), (std::map<std::string, std::string>{{"/dev/md5", "16 @unused /dev/md5"},
                                                              {"/dev/md6", "1 /volume3 /dev/md6"}}));
    space_info_free(list);
    EXPECT_EQ(MetaSeen(), (std::map<std::string, std::string>{{"/dev/md5", "spare shelf|reuse_5"},
                                                              {"/dev/md6", "old photos|reuse_6"}}));
}

// Quotes, ampersands and brackets in a LUN path and a disk model are
// escaped: the map, the history copy and every reader still parse them.
TEST(SpaceMapDump, AttributeValuesAreEscaped)
{
    Install();
    // Model and serial both hold a raw quote, which would end the attribute early if written
    // unescaped.
    AddDisk("sda", "DISK \"X\" & <co>", "S\"1", {3});
    ASSERT_EQ(Array("/dev/md2", RAID_LEVEL_1, {"/dev/sda3"}), 0);
    Block lun;
    lun.type = SPACE_TYPE_ISCSI_LUN;
    lun.spacePath = "/iscsi/a\"b&c<d>\te";
    lun.raidUuids = {RaidUuid("/dev/md2")};
    WriteBlock({"/dev/sda"}, lun);

    ASSERT_EQ(space_map_file_dump(), 1);
    EXPECT_EQ(SchemaErrors(kMap), "");
    // The tab has to be written as "&#9;": an XML parser turns a literal tab in an attribute value
    // into a space, and the path would come back changed.
    EXPECT_NE(ReadFile(kMap).value_or("").find("reference=\"/iscsi/a&quot;b&amp;c&lt;d&gt;&#9;e\""), std::string::npos);
    SPACE_INFO *list = nullptr;
    ASSERT_EQ(space_map_file_parse(kMap, &list), 1);
    // The parser has to undo the escaping, so the reference equals the path as it was put into the
    // block.
    EXPECT_STREQ(list->szReference, lun.spacePath.c_str());
    EXPECT_EQ(list->type, SPACE_TYPE_ISCSI_LUN);
    space_info_free(list);

    const std::vector<std::string> copies = HistoryCopies();
    // An assertion rather than an expectation, as copies[0] is read next.
    ASSERT_EQ(copies.size(), 1u);
    const std::string copy = "/etc/space/" + copies[0];
    EXPECT_EQ(SchemaErrors(copy), "");
    EXPECT_NE(ReadFile(copy).value_or("").find("model=\"DISK &quot;X&quot; &amp; &lt;co&gt;\" serial=\"S&quot;1\""),
              std::string::npos)
        << ReadFile(copy).value_or("");
    // The list freed above must not be handed on, so the pointer starts from null again.
    list = nullptr;
    EXPECT_EQ(space_map_file_parse(copy.c_str(), &list), 1);
    space_info_free(list);
}

// Without RAID support the data partition is the one volume when it holds
// ext3 or ext4.
TEST(SpaceMapDump, WithoutRaidTheDataPartitionIsVolume1)
{
    // The blank partition is the counter-example: the dump succeeds with 0 spaces and still has to
    // write a map that fits the schema.
    const struct {
        const char *mkfs;  // "" leaves the partition blank
        int spaces;
    } cases[] = {{"mkfs.ext4", 1}, {"mkfs.ext3", 1}, {"", 0}};
    for (const auto &c : cases) {
        // The RAID setting is read once per process.
        const int status = RunInChild([&] {
            Install(false);
            md_fixtures::WriteImage("/dev/sda3", 16 * kMiB);
            if (*c.mkfs) {
                // Only EXPECT macros can be used in here, because a failing ASSERT returns without
                // a value and this lambda returns an int.
                EXPECT_EQ(system((std::string(c.mkfs) + " -q -F /dev/sda3 >/dev/null 2>&1").c_str()), 0);
            }
            EXPECT_EQ(space_map_file_dump(), c.spaces);
            EXPECT_EQ(SchemaErrors(kMap), "");
            SPACE_INFO *list = nullptr;
            EXPECT_EQ(space_map_file_parse(kMap, &list), c.spaces);
            if (c.spaces) {
                // No array follows the reference, since the space has no RAID list.
                EXPECT_EQ(Seen(list), (std::map<std::string, std::string>{{"/dev/sda3", "1 /volume1"}}));
                EXPECT_NE(ReadFile(kMap).value_or("").find(
                              "\t<space path=\"/dev/sda3\" reference=\"/volume1\" >\n\t\t<device>\n\t\t</device>\n"
                              "\t\t<reference>\n\t\t\t<volume path=\"/volume1\" dev_path=\"/dev/sda3\">\n"),
                          std::string::npos);
            }
            space_info_free(list);
            // Failures recorded in the child do not reach the parent's test result, so they are
            // passed on as the exit status.
            return ::testing::Test::HasFailure() ? 1 : 0;
        });
        // The exit status counts only after a normal exit, so a child killed by a signal fails the
        // test too.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.mkfs;
    }
}

// Only regular files named like history copies are pruned, the oldest by
// their stamp first, down to the newest 20.
TEST(SpaceMapDump, HistoryKeepsTheNewest20Copies)
{
    FreezeClock(1767225600);  // 2026-01-01 00:00:00
    WriteFile("/etc/TZ", "UTC0\n");
    MakeDirs("/etc/space", 0755);
    std::vector<std::string> old;
    // Stamps 100000 to 100024 on the day before the frozen clock, so the new copy is the newest of
    // all.
    for (int i = 0; i < 25; ++i) {
        char name[64];
        snprintf(name, sizeof name, "space_history_20251231_%06d.xml", 100000 + i);
        old.emplace_back(name);
        WriteFile("/etc/space/" + old.back(), "old\n", 0600);
    }
    // Older by name, but not regular files of that form: all stay.
    WriteFile("/tmp/kept", "x");
    // The link and the folder below have well-formed names older than the others, so only their
    // file type can spare them. The two files after them are regular, so only their names can.
    ASSERT_EQ(symlink("/tmp/kept", "/etc/space/space_history_20200101_000000.xml"), 0);
    MakeDirs("/etc/space/space_history_20200101_000001.xml");
    WriteFile("/etc/space/space_history_notes", "notes\n");
    WriteFile("/etc/space/space_history_2020.xml", "odd\n");

    // A null list writes a copy without spaces, which is enough to set off the pruning.
    ASSERT_EQ(space_map_file_history_dump(nullptr), 0);
    // 25 old copies and the new one make 26, so the 6 oldest go and 19 old ones stay beside the
    // new one.
    std::vector<std::string> expected(old.begin() + 6, old.end());
    expected.emplace_back("space_history_20260101_000000.xml");
    std::vector<std::string> left;
    for (const std::string &name : HistoryCopies()) {
        struct stat st;
        // A full name has 33 characters: 14 for "space_history_", 15 for the stamp and 4 for
        // ".xml". Together with the file type this drops the four planted entries from the
        // comparison.
        if (lstat(("/etc/space/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode) && name.size() == 33)
            left.push_back(name);
    }
    EXPECT_EQ(left, expected);
    for (const char *kept : {"space_history_20200101_000000.xml", "space_history_20200101_000001.xml",
                             "space_history_notes", "space_history_2020.xml"})
        EXPECT_TRUE(Exists(std::string("/etc/space/") + kept)) << kept;
    // The target of the planted link has to survive as well.
    EXPECT_TRUE(Exists("/tmp/kept"));
    EXPECT_EQ(ReadFile("/etc/space/space_history_20260101_000000.xml").value_or(""),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<spaces>\n</spaces>\n");
    // The first test sees 0700 on a folder that the dump made itself.
    EXPECT_EQ(Mode("/etc/space"), 0755u);  // an existing folder is taken as it is
}

// The copies are named by the local time of the clock, also past what a
// 32-bit time_t holds: each dump keeps a copy of its own.
TEST(SpaceMapDump, HistoryCopiesAreNamedByTheClock)
{
    // With UTC0 the local time equals UTC, so the expected names follow directly from the seconds.
    WriteFile("/etc/TZ", "UTC0\n");
    MakeDirs("/etc/space", 0755);
    // A signed 32-bit time ends at 2147483647, which the last two values exceed. The third is
    // 5229296 s after the second: 60 days (January and the 29 days of February 2040) and 45296 s,
    // giving 1 March, 12:34:56.
    const struct {
        long long now;
        const char *name;
    } cases[] = {
        {1767225600, "space_history_20260101_000000.xml"},
        {2208988800, "space_history_20400101_000000.xml"},
        {2214218096, "space_history_20400301_123456.xml"},
    };
    std::vector<std::string> expected;
    for (const auto &c : cases) {
        FreezeClock(c.now);
        ASSERT_EQ(space_map_file_history_dump(nullptr), 0) << c.name;
        expected.emplace_back(c.name);
        // The list grows with each round, so a dump that replaced an earlier copy would fail here.
        EXPECT_EQ(HistoryCopies(), expected);
    }
}

// A map that cannot be written fails the dump and leaves the old one; a
// history copy that cannot be written fails it too.
TEST(SpaceMapDump, WriteFailuresFailTheDump)
{
    lvm_fixtures::InstallLvm();
    WriteFile(kMap, "old map\n");
    // A folder under the temporary name makes the fopen() for writing fail even for root, whom
    // file permissions would not stop. The entry inside it keeps a plain rmdir() from clearing the
    // way.
    MakeDirs(std::string(kMap) + ".tmp/busy");
    {
        SyslogCapture log;
        EXPECT_EQ(space_map_file_dump(), -1);
        EXPECT_TRUE(log.Contains("Failed to fopen '/tmp/space/space_mapping.xml.tmp'")) << log.Joined();
    }
    EXPECT_EQ(ReadFile(kMap).value_or(""), "old map\n");
    // A failed map write ends the dump before any history copy is made.
    EXPECT_TRUE(HistoryCopies().empty());

    RemoveTree(std::string(kMap) + ".tmp");
    // A regular file where the history folder belongs, so no copy can be stored; the map itself is
    // no longer blocked.
    WriteFile("/etc/space", "a file\n");
    EXPECT_EQ(space_map_file_dump(), -1);
    WriteFile("/etc/space", "");
    unlink("/etc/space");
    // With both obstacles gone, 0 means success with no spaces, as opposed to -1 for failure, and
    // a history copy is still kept.
    EXPECT_EQ(space_map_file_dump(), 0);
    EXPECT_EQ(HistoryCopies().size(), 1u);
}
