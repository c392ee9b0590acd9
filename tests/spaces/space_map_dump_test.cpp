// The space map rebuilt from a bench box (image disks, stand-in arrays with
// space super blocks, real VGs over loop-backed arrays with a pool meta
// area), its history copies and the space meta file written beside it.
#include <sys/stat.h>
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

VEMO_TEST_FIXED_CLOCK();

using namespace vemo::test;
using namespace bench_box;

namespace {

const char kMap[] = "/tmp/space/space_mapping.xml";

// Replaces every "{name}" of the template by its value.
std::string Fill(std::string text, const std::map<std::string, std::string> &values)
{
    for (const auto &[name, value] : values) {
        const std::string key = "{" + name + "}";
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
            text.replace(at, key.size(), value);
    }
    return text;
}

std::vector<std::string> HistoryCopies()
{
    std::vector<std::string> out;
    for (const std::string &name : ListDir("/etc/space"))
        if (name.rfind("space_history_", 0) == 0) out.push_back(name);
    return out;
}

mode_t Mode(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A space as the enumeration shows it: type, reference and arrays.
std::map<std::string, std::string> Seen(SPACE_INFO *list)
{
    std::map<std::string, std::string> out;
    for (const SPACE_INFO *s = list; s; s = s->next) {
        std::string line = std::to_string(s->type) + " " + s->szReference;
        for (const RAID_LIST *r = s->pRaidList; r; r = r->next) line += std::string(" ") + r->pInfo->szPath;
        out[s->szPath] = line;
    }
    return out;
}

std::map<std::string, std::string> MetaSeen()
{
    std::map<std::string, std::string> out;
    SPACE_META *list = nullptr;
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
        ASSERT_EQ(Array("/dev/md4", RAID_LEVEL_1, {"/dev/sdc3", "/dev/sde3"}, 1), 0);
        ASSERT_EQ(Array("/dev/md101", RAID_LEVEL_1, {"/dev/sdd3"}), 0);
        struct stat st;
        ASSERT_EQ(stat("/dev/md2", &st), 0);
        ASSERT_TRUE(S_ISBLK(st.st_mode)) << "no loop devices";
        ASSERT_EQ(lvm_pv_create("/dev/md2"), 0);
        ASSERT_EQ(lvm_pv_create("/dev/md3"), 0);
        ASSERT_EQ(lvm_fixtures::Lvm("vgcreate vg1 /dev/md2 /dev/md3"), 0);
        ASSERT_EQ(Lv("vg1", "volume_1", 8), 0);
        ASSERT_EQ(Lv("vg1", "iscsi_1", 4), 0);
        PoolMeta("vg1", {{"volume_1", "photos of the team"}, {"iscsi_1", "/iscsi/lun1"}});
        for (const char *md : {"md2", "md3", "md4", "md101"}) uuids[md] = RaidUuid(std::string("/dev/") + md);
        uuids["vg1"] = VgUuid("/dev/vg1");
        Block pool;
        pool.type = SPACE_TYPE_STORAGE_POOL;
        pool.description = "team pool";
        pool.reuseId = "reuse_1";
        pool.vgPath = "/dev/vg1";
        pool.vgUuid = uuids["vg1"];
        pool.pvCount = 2;
        pool.raidUuids = {uuids["md2"], uuids["md3"]};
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
    FreezeClock(1767225600);  // 2026-01-01 00:00:00 UTC
    WriteFile("/etc/TZ", "UTC0\n");
    umask(077);
    ASSERT_EQ(space_map_file_dump(), 3);

    LVM_VG_SB_LIST *vgs = nullptr;
    ASSERT_EQ(lvm_vg_sb_enum(&vgs), 1);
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
    EXPECT_EQ(Seen(list), (std::map<std::string, std::string>{
                              {"/dev/md101", "1 /volumeX1 /dev/md101"},
                              {"/dev/md4", "1 /volume2 /dev/md4"},
                              {"/dev/vg1", "4 /dev/vg1 /dev/md3 /dev/md2"},
                              {"/dev/vg1/iscsi_1", "2 /iscsi/lun1 /dev/md3 /dev/md2"},
                              {"/dev/vg1/volume_1", "1 /volume1 /dev/md3 /dev/md2"},
                          }));
    space_info_free(list);

    EXPECT_EQ(MetaSeen(), (std::map<std::string, std::string>{
                              {"/dev/md101", "|"},
                              {"/dev/md4", "backups|reuse_2"},
                              {"/dev/vg1", "team pool|reuse_1"},
                              {"/dev/vg1/volume_1", "photos of the team|"},
                          }));
}
