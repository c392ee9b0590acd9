// Partition layouts: the table lookups, reading one partition from the
// sfdisk listing, recognising the layout of a disk, of the system and of a
// set of disks.
#include <stdio.h>
#include <unistd.h>

#include "disk_fixtures.h"
#include "testkit.h"
#include "vemo_partition.h"
#include "vlibc_error.h"
#include "vlibc_szlist.h"

using namespace vemo::test;
using namespace disk_fixtures;

namespace {

// Checks how a disk's partitions are matched to a numbered layout, from the bottom up: finding a
// table row, reading one partition from an sfdisk listing, matching a whole disk, and deriving the
// version of the system or of a list of disks. The listing and matching tests feed exact text
// through a fake sfdisk, with FakeListing turning two Part values into such text. The last two
// tests write real tables with partition_create and the box's sfdisk. The port configuration and
// the installed tool are shared state and must be set before the calls that depend on them.
struct Part {
    unsigned long long start, size;
    unsigned id;
};

// The listing shows the last sector of a partition, so start 256 and size 4980480 end at 4980735.
// The newline stays as a backslash and an n, because the text goes into a shell script whose
// printf turns it into a real one.
std::string Line(int n, const Part &p)
{
    char line[128];
    snprintf(line, sizeof line, "/dev/sdb%d   %llu %llu %llu  %x  Linux\\n", n, p.start, p.start + p.size - 1, p.size,
             p.id);
    return line;
}

// An sfdisk whose one-line listing shows partitions 1 and 2 (size 0: absent).
FakeTool FakeListing(const Part &p1, const Part &p2)
{
    // The third argument is the -N option, as in -l -uS -N2 /dev/sdb. A partition without a branch
    // of its own falls to the last one, so an absent partition looks like a failed listing.
    std::string shell = "case \"$3\" in\n";
    if (p1.size) shell += "-N1) printf '" + Line(1, p1) + "';;\n";
    if (p2.size) shell += "-N2) printf '" + Line(2, p2) + "';;\n";
    shell += "*) exit 1;;\nesac";
    return InstallFakeTool("/sbin/sfdisk", FakeOpts("", 0, shell));
}

// The caller must free the result with VLIBCSzListFree. Each push gets the address of l, so the
// pointer is handed out only after the last push.
SzList *ListOf(std::vector<std::string> items)
{
    SzList *l = VLIBCSzListAlloc(512);
    for (auto &i : items) VLIBCSzListPush(&l, i.c_str());
    return l;
}

}  // namespace

TEST(PartitionLayout, IndexLookups)
{
    WritePortConfig();
    // Version 0 stands for the current layout and finds the same rows as 7: 5 for plain disks and
    // 9 for RAID. A version without a row for the given raid value gives -1.
    struct Case {
        int version, raid, index;
    } cases[] = {{0, 0, 5}, {7, 0, 5}, {7, 1, 9}, {0, 1, 9},  {1, 0, 0},  {1, 1, 6},
                 {2, 1, 7}, {5, 0, 3}, {6, 1, 8}, {4, 0, -1}, {3, 1, -1}, {8, 0, -1}};
    for (const Case &c : cases)
        EXPECT_EQ(partition_layout_index_get(c.version, c.raid), c.index) << c.version << "/" << c.raid;
    // Boxes with built-in storage have one row only.
    WritePortConfig("support_buildin_storage=\"yes\"\n");
    // Row 10 answers to versions 7 and 0 without RAID. The changed configuration has to take
    // effect within the running process, which RecognisesTheRowsOfTheTable relies on too.
    EXPECT_EQ(partition_layout_index_get(7, 0), 10);
    EXPECT_EQ(partition_layout_index_get(0, 0), 10);
    EXPECT_EQ(partition_layout_index_get(2, 0), -1);
    EXPECT_EQ(partition_layout_index_get(7, 1), -1);
}

TEST(PartitionLayout, ReadsOnePartitionFromTheListing)
{
    // The columns are device, start, end, size, hex type and name. Blanks and tabs both separate
    // them, and a second line is ignored. A missing name or a boot mark before the start makes the
    // line unreadable; the result is then PARTITION_SECTORS_ALL_ONES, with start and id at 0.
    struct Case {
        const char *output;
        unsigned long long size;
        unsigned long long start;
        int id;
    } cases[] = {
        {"/dev/sdb1   256  4980735  4980480  83  Linux\n", 4980480, 256, 0x83},
        {"/dev/sdb2\t4980736\t9175039\t4194304\tfd\tLinux raid autodetect\n", 4194304, 4980736, 0xFD},
        {"/dev/sdb3 9437184 16777215 7340032 f W95 Ext'd (LBA)\nsecond line\n", 7340032, 9437184, 0xF},
        {"/dev/sdb1   256  4980735  4980480  83\n", PARTITION_SECTORS_ALL_ONES, 0, 0},  // no name
        {"/dev/sdb1 * 256 4980735 4980480 83 Linux\n", PARTITION_SECTORS_ALL_ONES, 0, 0},
        {"", PARTITION_SECTORS_ALL_ONES, 0, 0},
    };
    for (const Case &c : cases) {
        FakeTool tool = InstallFakeTool("/sbin/sfdisk", FakeOpts(c.output));
        unsigned long long start = 0;
        int id = 0;
        // Partition 2 is requested although some rows list sdb1 or sdb3: the device column is not
        // compared with the number.
        EXPECT_EQ(RCPartitionConfigs(2, "/dev/sdb", &start, &id), c.size) << c.output;
        EXPECT_EQ(start, c.start) << c.output;
        EXPECT_EQ(id, c.id) << c.output;
        ASSERT_EQ(tool.CommandLines().size(), 1u);
        EXPECT_EQ(tool.CommandLines()[0], "-l -uS -N2 /dev/sdb");
    }
    FakeTool tool = InstallFakeTool("/sbin/sfdisk", FakeOpts("x 1 2 3 83 L\n"));
    // A bare hda gets /dev/ in front, and both output pointers may be null. The 3 returned is the
    // size column.
    EXPECT_EQ(RCPartitionConfigs(3, "hda", nullptr, nullptr), 3u);
    EXPECT_EQ(tool.CommandLines().back(), "-l -uS -N3 /dev/hda");
    EXPECT_EQ(RCPartitionConfigs(0, "/dev/sdb", nullptr, nullptr), PARTITION_SECTORS_ALL_ONES);
    EXPECT_EQ(RCPartitionConfigs(1, nullptr, nullptr, nullptr), PARTITION_SECTORS_ALL_ONES);
    // A listing tool ended by a signal gave no answer.
    InstallFakeTool("/sbin/sfdisk", FakeOpts("x 1 2 3 83 L\n", 0, "kill -9 $$"));
    EXPECT_EQ(RCPartitionConfigs(1, "/dev/sdb", nullptr, nullptr), PARTITION_SECTORS_ALL_ONES);
}

TEST(PartitionLayout, RecognisesTheRowsOfTheTable)
{
    WritePortConfig();
    const Part v7p1{256, 4980480, 0x83}, v7p2{4980736, 4194304, 0x82};
    const Part v7r1{256, 4980480, 0xFD}, v7r2{4980736, 4194304, 0xFD};
    // Start, size and type of partitions 1 and 2 must agree exactly, and raid selects whether the
    // types are fd or 83 and 82. Built-in storage replaces the usual rows, so a plain layout 7
    // disk is not recognised there, nor the built-in one elsewhere.
    struct Case {
        Part p1, p2;
        int raid;
        bool buildin;
        int answer, version;
    } cases[] = {
        {v7p1, v7p2, 0, false, 1, 7},
        {v7r1, v7r2, 1, false, 1, 7},
        {v7p1, v7p2, 1, false, 0, 0},
        {v7r1, v7r2, 0, false, 0, 0},
        {{63, 1574307, 0xFD}, {1574370, 787185, 0xFD}, 1, false, 1, 1},
        {{63, 273042, 0x83}, {273105, 787185, 0x82}, 0, false, 1, 1},
        {{63, 722862, 0x83}, {722925, 594405, 0x82}, 0, false, 1, 5},
        {{63, 4980087, 0x83}, {4980150, 4192965, 0x82}, 0, false, 1, 6},
        {{256, 4980480, 0x83}, {4980736, 4194305, 0x82}, 0, false, 0, 0},  // one sector off
        {v7p1, v7p2, 0, true, 0, 0},
        {{256, 2097152, 0x83}, {2097408, 3145728, 0x82}, 0, true, 1, 7},
        {{256, 2097152, 0x83}, {2097408, 3145728, 0x82}, 0, false, 0, 0},
        {v7p1, {0, 0, 0}, 0, false, 0, 0},  // no partition 2
    };
    for (const Case &c : cases) {
        WritePortConfig(c.buildin ? "support_buildin_storage=\"yes\"\n" : "");
        FakeListing(c.p1, c.p2);
        int version = -5;
        EXPECT_EQ(partition_check_layout("/dev/sdb", c.raid, &version), c.answer)
            << c.p1.start << "/" << c.p1.size << " raid " << c.raid;
        // The version is written only on a match, so -5 has to survive a failed check.
        EXPECT_EQ(version, c.answer ? c.version : -5);
    }
    FakeListing(v7p1, v7p2);
    EXPECT_EQ(partition_check_layout("/dev/sdb", 0, nullptr), 1);
    EXPECT_EQ(partition_check_layout(nullptr, 0, nullptr), 0);
}

TEST(PartitionLayout, SystemVersionFromMd0MembersOrInternalDisks)
{
    WritePortConfig();
    InstallBoxSfdisk();
    int version = 0;
    // Nothing recognised anywhere: the current layout.
    ASSERT_EQ(partition_layout_version_get(&version), 0);
    EXPECT_EQ(version, 7);
    EXPECT_EQ(partition_layout_version_get(nullptr), -1);

    MakeImage("/dev/sdb", 8ULL << 30);
    WriteSysBlock("sdb", "Disk\n");
    int v2 = 2;
    ASSERT_EQ(partition_create("/dev/sdb", PARTITION_CREATE_SYSTEM, &v2), 0);
    ASSERT_EQ(partition_layout_version_get(&version), 0);
    EXPECT_EQ(version, 2);

    // md0 members decide first (as RAID members, so a plain layout there
    // is not recognised and the version falls back to 7).
    MakeDirs("/sys/block/md0/md/dev-sdb1");
    ASSERT_EQ(partition_layout_version_get(&version), 0);
    EXPECT_EQ(version, 7);
}

TEST(PartitionLayout, CommonVersionOfDisks)
{
    WritePortConfig();
    InstallBoxSfdisk();
    MakeImage("/dev/sdb", 8ULL << 30);
    MakeImage("/dev/sdc", 8ULL << 30);
    MakeImage("/dev/sdd", 8ULL << 30);
    int v2 = 2, v7 = 7;
    ASSERT_EQ(partition_create("/dev/sdb", PARTITION_CREATE_SYSTEM, &v2), 0);
    ASSERT_EQ(partition_create("/dev/sdc", PARTITION_CREATE_SYSTEM, &v7), 0);

    SyslogCapture log;
    SzList *same = ListOf({"/dev/sdb", "/dev/sdb"});
    int version = 0;
    ASSERT_EQ(partition_layout_get_by_disk(same, &version), 0);
    EXPECT_EQ(version, 2);
    SzList *mixed = ListOf({"/dev/sdb", "/dev/sdc"});
    EXPECT_EQ(partition_layout_get_by_disk(mixed, &version), -1);
    // The message names the disk that differs and the version found before it: sdc with 7 after
    // sdb with 2.
    EXPECT_TRUE(
        log.Contains("Partition layout is not the same of disk '/dev/sdc' (layout version: 7), "
                     "last version layout is '2'"))
        << log.Joined();
    // sdc is recognised, so the failure comes from sdd, whose image has no partition table.
    SzList *blank = ListOf({"/dev/sdc", "/dev/sdd"});
    EXPECT_EQ(partition_layout_get_by_disk(blank, &version), -1);
    EXPECT_TRUE(log.Contains("Partition layout is not recognized on disk '/dev/sdd'")) << log.Joined();
    SzList *none = ListOf({});
    // Cleared first, so that the code read below comes from the call on the empty list and not
    // from an earlier failure.
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(partition_layout_get_by_disk(none, &version), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    EXPECT_EQ(partition_layout_get_by_disk(same, nullptr), -1);
    EXPECT_TRUE(log.Contains("BAD PARAMETERS")) << log.Joined();
    for (SzList *l : {same, mixed, blank, none}) VLIBCSzListFree(l);
}
