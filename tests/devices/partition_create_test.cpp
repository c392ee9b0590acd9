// Partitioning disk images through the box's sfdisk: the system and data
// partitions of each layout, logical partitions on MBR and GPT disks,
// deleting partitions, the table signature and kind, and how the commands
// are run. Debian's own sfdisk checks what was written.
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include "disk_fixtures.h"
#include "testkit.h"
#include "vemo_partition.h"

using namespace vemo::test;
using namespace disk_fixtures;

namespace {

// Runs the partition functions on image files placed at /dev paths and compares tables, command
// lines, return values and log messages with fixed expectations. Tests of real results install the
// box's sfdisk, put a blank image at kDisk, call the library and read the table back through Dump
// and Label, which use another sfdisk, so the writer does not check itself. Tests of command
// handling install a fake tool and look at the arguments it received. The image, the port
// configuration, the installed tool and the output files in /tmp are shared state, to be set up
// before the calls that depend on them.
constexpr unsigned long long kGiB = 1ULL << 30;
const char *kDisk = "/dev/sdb";

// "<n> <start> <size> <type>" of each partition, from Debian's sfdisk --dump.
std::vector<std::string> Dump(const std::string &disk = kDisk)
{
    std::vector<std::string> parts;
    std::istringstream in(Capture(std::string(kRealSfdisk) + " --dump " + disk + " 2>/dev/null"));
    std::string line;
    while (std::getline(in, line)) {
        // Header lines of the dump start with words such as label: or device:, so matching the
        // disk path at the front leaves the partition lines.
        if (line.rfind(disk, 0) != 0) continue;
        unsigned n = 0;
        unsigned long long start = 0, size = 0;
        char type[64] = "";
        // The number is read directly behind the disk path, so /dev/sdb5 gives 5. The type ends at
        // a comma or the line end, which drops trailing fields such as a GPT uuid, and 63
        // characters hold a type GUID of 36. A line lacking one of the four values is left out.
        if (sscanf(line.c_str() + disk.size(), "%u : start= %llu, size= %llu, type=%63[^,\n]", &n, &start, &size,
                   type) == 4)
            parts.push_back(std::to_string(n) + " " + std::to_string(start) + " " + std::to_string(size) + " " + type);
    }
    return parts;
}

std::string Label(const std::string &disk = kDisk)
{
    std::string out = Capture(std::string(kRealSfdisk) + " --dump " + disk + " 2>/dev/null");
    size_t at = out.find("label: ");
    // With "label: dos" at the front, at is 0 and the newline is at 10, so 10 - 0 - 7 gives the 3
    // letters of dos. A disk without a table has no such line and gives an empty string.
    return at == std::string::npos ? "" : out.substr(at + 7, out.find('\n', at) - at - 7);
}

// Builds an expected entry in the format of Dump, so that the two compare as plain strings. Start
// and size are in sectors of 512 bytes; the type is lower-case hex without 0x on MBR and a GUID on
// GPT.
std::string P(int n, unsigned long long start, unsigned long long size, const char *type)
{
    return std::to_string(n) + " " + std::to_string(start) + " " + std::to_string(size) + " " + type;
}

// Removes the old file first, so that a table from an earlier loop round cannot show up in the
// next result. The default of 8 GiB is 16777216 sectors, the total from which the expected sizes
// are counted.
void FreshDisk(unsigned long long bytes = 8 * kGiB)
{
    unlink(kDisk);
    MakeImage(kDisk, bytes);
}

}  // namespace

// Creates the system partitions and then the data partition, and checks the table twice: with
// partition_check_layout in the child and with Dump in the parent.
TEST(PartitionCreate, SystemAndDataPartitionsOfEachLayout)
{
    InstallBoxSfdisk();
    const unsigned long long sectors = 8 * kGiB / 512;
    // Partitions 1 and 2 adjoin, and a gap precedes partition 3. In layout 7, 256 + 4980480 =
    // 4980736 and 4980736 + 4194304 = 9175040; the data partition starts 262144 sectors later, at
    // 9437184, and takes the remaining 7340032. The gap depends on the layout: 273042 sectors in
    // layout 1, 257040 in layout 6. With RAID the three types are fd; otherwise partition 2 is 82
    // and the others are 83.
    struct Case {
        int version;
        bool raid, buildin;
        std::vector<std::string> expect;
        // clang-format off
    } cases[] = {
        {7, false, false,
         {P(1, 256, 4980480, "83"), P(2, 4980736, 4194304, "82"),
          P(3, 9437184, sectors - 9437184, "83")}},
        {1, false, false,
         {P(1, 63, 273042, "83"), P(2, 273105, 787185, "82"),
          P(3, 1333332, sectors - 1333332, "83")}},
        {6, true, false,
         {P(1, 63, 4980087, "fd"), P(2, 4980150, 4192965, "fd"),
          P(3, 9430155, sectors - 9430155, "fd")}},
        {0, true, false,  // 0: the current layout
         {P(1, 256, 4980480, "fd"), P(2, 4980736, 4194304, "fd"),
          P(3, 9437184, sectors - 9437184, "fd")}},
        {7, false, true,
         {P(1, 256, 2097152, "83"), P(2, 2097408, 3145728, "82"),
          P(3, 5505280, sectors - 5505280, "83")}},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE("version " + std::to_string(c.version) + (c.raid ? " raid" : "") + (c.buildin ? " built-in" : ""));
        std::string caps = std::string("supportraid=\"") + (c.raid ? "yes" : "no") + "\"\n";
        if (c.buildin) caps += "support_buildin_storage=\"yes\"\n";
        // The RAID capability is read once per process: each layout runs
        // in a process of its own.
        int status = RunInChild([&] {
            // The configuration must be written before the first library call of this process,
            // because the RAID answer stays fixed once read.
            WritePortConfig(caps);
            FreshDisk();
            if (partition_create(kDisk, PARTITION_CREATE_SYSTEM, &c.version) != 0) return 1;
            if (partition_create(kDisk, PARTITION_CREATE_DATA, &c.version) != 0) return 2;
            // Starts from a value that is no layout, so a check that reports a match without
            // setting it ends in code 4.
            int version = -1;
            if (partition_check_layout(kDisk, c.raid ? 1 : 0, &version) != 1) return 3;
            // Version 0 writes the same table as 7, so it is read back as 7. The codes 1 to 4 tell
            // which step failed.
            return version == (c.version ? c.version : 7) ? 0 : 4;
        });
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        // The image outlives the child, so the parent can read what the child wrote.
        EXPECT_EQ(Dump(), c.expect);
        EXPECT_EQ(Label(), "dos");
    }
}

// With both flags set the system step is skipped. The first half shows this on a table, where two
// existing partitions become three, and the second half by the single command that reaches a fake
// tool.
TEST(PartitionCreate, BothFlagsMakeOnlyTheDataPartition)
{
    WritePortConfig();
    InstallBoxSfdisk();
    int v7 = 7;
    FreshDisk();
    ASSERT_EQ(partition_create(kDisk, PARTITION_CREATE_SYSTEM, &v7), 0);
    ASSERT_EQ(partition_create(kDisk, PARTITION_CREATE_SYSTEM | PARTITION_CREATE_DATA, &v7), 0);
    EXPECT_EQ(Dump().size(), 3u);
    FreshDisk();
    FakeTool tool = InstallFakeTool("/sbin/sfdisk");
    ASSERT_EQ(partition_create(kDisk, PARTITION_CREATE_SYSTEM | PARTITION_CREATE_DATA, &v7), 0);
    // -N3 is the partition, -j262144 the gap that layout 7 leaves behind partition 2, -z-1 the
    // rest of the disk and -t83 the type without RAID.
    EXPECT_EQ(tool.CommandLines(), (std::vector<std::string>{"-N3 -uS -q -f -j262144 -z-1 -t83 -F /dev/sdb"}));

    SyslogCapture log;
    // There is no layout 4, so the call fails before a tool is started. The same holds for an
    // operation with neither flag and for a null disk: the command count below is still 1, left
    // from the data partition.
    int v4 = 4;
    EXPECT_EQ(partition_create(kDisk, PARTITION_CREATE_SYSTEM, &v4), -1);
    EXPECT_TRUE(log.Contains("Failed to get partition layout: version=4")) << log.Joined();
    EXPECT_EQ(partition_create(kDisk, 0, &v7), -1);
    EXPECT_EQ(partition_create(nullptr, PARTITION_CREATE_SYSTEM, &v7), -1);
    EXPECT_TRUE(tool.CommandLines().size() == 1);
}

// Makes one sfdisk call of the system step fail per case. The fake tool decides by its first
// argument, so the other calls still succeed.
TEST(PartitionCreate, FailuresOfTheSystemPartitionCommands)
{
    WritePortConfig();
    int v7 = 7;
    // A failing -M1 is logged as 255 and not as the tool's own 3, while 4 from -N1 and 5 from -N2
    // come through unchanged. For -N2 the log holds the whole command line, with -j0 because
    // partition 2 directly follows partition 1.
    struct Case {
        const char *shell;
        const char *log;
    } cases[] = {
        {"[ \"$1\" = -M1 ] && exit 3", "Failed to partition disk /dev/sdb, err=255"},
        {"[ \"$1\" = -N1 ] && exit 4", "Failed to partition disk /dev/sdb, err=4"},
        {"[ \"$1\" = -N2 ] && exit 5", "Failed to [/sbin/sfdisk -N2 -uS -q -f -j0 -z4194304 -t82 -F /dev/sdb], err=5"},
        {"[ \"$1\" = -N2 ] && kill -9 $$", "err=-1"},  // ended by a signal: a failure
    };
    for (const Case &c : cases) {
        InstallFakeTool("/sbin/sfdisk", FakeOpts("", 0, c.shell));
        SyslogCapture log;
        EXPECT_EQ(partition_create(kDisk, PARTITION_CREATE_SYSTEM, &v7), -1) << c.shell;
        EXPECT_TRUE(log.Contains(c.log)) << log.Joined();
    }
}

// Builds partitions 5 and 6 inside an extended partition 3. The order matters: creating 5 makes
// the container, and 6 is placed behind 5.
TEST(PartitionLogical, ExtendedAndLogicalPartitionsOnAnMbrDisk)
{
    WritePortConfig();
    InstallBoxSfdisk();
    FreshDisk();
    int v7 = 7;
    ASSERT_EQ(partition_create(kDisk, PARTITION_CREATE_SYSTEM, &v7), 0);
    ASSERT_EQ(partition_create(kDisk, PARTITION_CREATE_DATA, &v7), 0);  // replaced below
    // The requested 1000000 sectors are kept exactly. A size of 0, as in the next call, takes what
    // remains of the extended partition.
    ASSERT_EQ(partition_logical_create(kDisk, &v7, 5, 1000000, 0xFD), 0);
    ASSERT_EQ(partition_logical_create(kDisk, &v7, 6, 0, 0x83), 0);

    // (N - 9437184) rounded down to cylinders of 16065 sectors, then to 32.
    const unsigned long long n = 8 * kGiB / 512;
    // 16777216 - 9437184 = 7340032 sectors. Of these, 456 whole cylinders make 7325640, and
    // rounding down to a multiple of 32 leaves 7325632, which is no longer a whole number of
    // cylinders.
    unsigned long long ext = n - 9437184;
    ext -= ext % 16065;
    ext -= ext % 32;
    // The end of partition 2 plus the gap is 9437184, the start of the data partition that the
    // extended one replaces.
    const unsigned long long extStart = 4980736 + 4194304 + 262144;
    // A logical partition starts 16096 sectors behind the start of the container or the end of its
    // predecessor: 9437184 + 16096 = 9453280 for 5, and 9453280 + 1000000 + 16096 = 10469376 for
    // 6. Partition 6 runs to the end of the container at 16762816, which makes 6293440 sectors.
    const unsigned long long p5 = extStart + 16096, p6 = p5 + 1000000 + 16096;
    EXPECT_EQ(Dump(), (std::vector<std::string>{P(1, 256, 4980480, "83"), P(2, 4980736, 4194304, "82"),
                                                P(3, extStart, ext, "f"), P(5, p5, 1000000, "fd"),
                                                P(6, p6, extStart + ext - p6, "83")}));
    // Their commands were logged to /var/log/partition (nothing to say).
    EXPECT_TRUE(Exists("/var/log/partition"));

    // Partition 5 again starts over: the old logical partitions go.
    ASSERT_EQ(partition_logical_create(kDisk, &v7, 5, 0, 0xFD), 0);
    // With the old 5 and 6 gone, the new partition 5 gets 16762816 - 9453280 = 7309536 sectors.
    EXPECT_EQ(Dump(), (std::vector<std::string>{P(1, 256, 4980480, "83"), P(2, 4980736, 4194304, "82"),
                                                P(3, extStart, ext, "f"), P(5, p5, extStart + ext - p5, "fd")}));
}

// 2097152 - 2634660 is below zero and would wrap to a huge number in unsigned arithmetic. The size
// has to come out as 0, which counts as a failure.
TEST(PartitionLogical, DiskSmallerThanTheReserveGetsNoExtendedPartition)
{
    WritePortConfig();
    InstallBoxSfdisk();
    FreshDisk(kGiB);  // 2097152 sectors, below the 2634660 of layout 1
    int v1 = 1;
    ASSERT_EQ(partition_create(kDisk, PARTITION_CREATE_SYSTEM, &v1), 0);
    SyslogCapture log;
    EXPECT_EQ(partition_logical_create(kDisk, &v1, 5, 0, 0xFD), -1);
    EXPECT_TRUE(log.Contains("Failed to get ext partition size [/dev/sdb], size=0")) << log.Joined();
    // The two system partitions remain, and no partition 3 was added.
    EXPECT_EQ(Dump().size(), 2u);
}

// On GPT the logical partitions are plain entries numbered from 5, without a container: partition
// 3 of the prepared table is gone afterwards and no extended one takes its place. The type 0xFD is
// written as the RAID GUID.
TEST(PartitionLogical, LogicalPartitionsOnAGptDisk)
{
    WritePortConfig();
    InstallBoxSfdisk();
    FreshDisk();
    const char *raid = "A19D880F-05FC-4D3B-A006-743F0F84911E";
    // first-lba has to be lowered because partition 1 starts at sector 256, while sfdisk by
    // default begins the usable GPT space at 2048.
    std::string script = std::string("label: gpt\nfirst-lba: 34\nstart=256,size=4980480,type=") + raid +
                         "\nstart=4980736,size=4194304,type=" + raid + "\nstart=9437184,size=100000\n";
    WriteFile("/tmp/gpt.script", script);
    ASSERT_EQ(system((std::string(kRealSfdisk) + " -q /dev/sdb < /tmp/gpt.script >/dev/null 2>&1").c_str()), 0);

    int v7 = 7;
    ASSERT_EQ(partition_logical_create(kDisk, &v7, 5, 2000000, 0xFD), 0);
    ASSERT_EQ(partition_logical_create(kDisk, &v7, 6, 3000000, 0xFD), 0);
    // Partition 5 lands where it does on an MBR disk, at 9453280; partition 6 follows at 9453280 +
    // 16096 + 2000000 = 11469376.
    const unsigned long long p5 = 4980736 + 16096 + 262144 + 4194304;
    const unsigned long long p6 = p5 + 16096 + 2000000;
    EXPECT_EQ(Label(), "gpt");
    EXPECT_EQ(Dump(), (std::vector<std::string>{P(1, 256, 4980480, raid), P(2, 4980736, 4194304, raid),
                                                P(5, p5, 2000000, raid), P(6, p6, 3000000, raid)}));
}

// Goes from bad arguments to disks in an unfit state. One log capture spans the test, so the
// expected messages must differ from one another.
TEST(PartitionLogical, BadArgumentsAndMissingPartitions)
{
    WritePortConfig();
    InstallBoxSfdisk();
    FreshDisk();
    int v7 = 7, v4 = 4;
    SyslogCapture log;
    // Logical partitions are numbered from 5, so 4 is refused.
    EXPECT_EQ(partition_logical_create(kDisk, &v7, 4, 0, 0xFD), -1);
    EXPECT_EQ(partition_logical_create(kDisk, nullptr, 5, 0, 0xFD), -1);
    EXPECT_EQ(partition_logical_create(nullptr, &v7, 5, 0, 0xFD), -1);
    EXPECT_EQ(partition_logical_create(kDisk, &v4, 5, 0, 0xFD), -1);
    EXPECT_TRUE(log.Contains("Failed to get partition layout: version=4")) << log.Joined();
    // A blank disk has no table kind to build on.
    EXPECT_EQ(partition_logical_create(kDisk, &v7, 5, 0, 0xFD), -1);
    EXPECT_TRUE(log.Contains("bad partition type: 1")) << log.Joined();
    // Partition 6 needs partition 5.
    ASSERT_EQ(partition_create(kDisk, PARTITION_CREATE_SYSTEM, &v7), 0);
    EXPECT_EQ(partition_logical_create(kDisk, &v7, 6, 0, 0xFD), -1);
    // The place of partition 6 depends on where 5 ends, so failing to read 5 stops the call.
    EXPECT_TRUE(log.Contains("Failed to RCPartitionConfigs: 5")) << log.Joined();
}

TEST(PartitionTable, KindFromTheFirstSector)
{
    // Both signature bytes, 0x55 at 510 and 0xAA at 511, must be present. The four table entries
    // start at 446 and are 16 bytes long with the type at byte 4, so the types lie at 450, 466,
    // 482 and 498. A type of 0xEE in the second or the fourth entry is enough for GPT, but without
    // the signature it counts for nothing.
    struct Case {
        std::vector<std::pair<int, uint8_t>> bytes;
        int type;
    } cases[] = {
        {{}, PARTITION_TABLE_NONE},
        {{{510, 0x55}}, PARTITION_TABLE_NONE},
        {{{510, 0x55}, {511, 0xAA}}, PARTITION_TABLE_MBR},
        {{{510, 0x55}, {511, 0xAA}, {450, 0x83}}, PARTITION_TABLE_MBR},
        {{{510, 0x55}, {511, 0xAA}, {466, 0xEE}}, PARTITION_TABLE_GPT},
        {{{510, 0x55}, {511, 0xAA}, {498, 0xEE}}, PARTITION_TABLE_GPT},
        {{{466, 0xEE}}, PARTITION_TABLE_NONE},
    };
    for (const Case &c : cases) {
        FreshDisk(1 << 20);
        for (auto [off, b] : c.bytes) WriteAt(kDisk, off, std::string(1, static_cast<char>(b)));
        int type = 0;
        ASSERT_EQ(partition_table_type_get(kDisk, &type), 0);
        EXPECT_EQ(type, c.type);
    }
    int type = 0;
    EXPECT_EQ(partition_table_type_get("/dev/sdz", &type), -1);
    EXPECT_EQ(partition_table_type_get(kDisk, nullptr), -1);
}

TEST(PartitionClean, DeletesByKindAndWritesTheSignature)
{
    WritePortConfig();
    InstallBoxSfdisk();
    int v7 = 7;
    // left is what remains of partitions 1, 2, 3, 5, 6 and 7, where 3 is the extended one.
    // Cleaning the system removes 1 and 2 and leaves 4; cleaning the data removes 3 with its
    // logical partitions and leaves 2. An unknown kind such as 9 deletes nothing and still
    // succeeds.
    struct Case {
        int kind;
        size_t left;
    } cases[] = {{PARTITION_CLEAN_SYSTEM, 4}, {PARTITION_CLEAN_DATA, 2}, {PARTITION_CLEAN_ALL, 0}, {9, 6}};
    for (const Case &c : cases) {
        FreshDisk();
        ASSERT_EQ(partition_create(kDisk, PARTITION_CREATE_SYSTEM, &v7), 0);
        ASSERT_EQ(partition_logical_create(kDisk, &v7, 5, 1000000, 0xFD), 0);
        ASSERT_EQ(partition_logical_create(kDisk, &v7, 6, 1000000, 0xFD), 0);
        ASSERT_EQ(partition_logical_create(kDisk, &v7, 7, 0, 0xFD), 0);
        ASSERT_EQ(Dump().size(), 6u);
        EXPECT_EQ(partition_clean(kDisk, c.kind), 0) << c.kind;
        EXPECT_EQ(Dump().size(), c.left) << c.kind;
        EXPECT_EQ(Label(), "dos");
    }
    // A blank disk: nothing to delete, and it gets an empty MS-DOS table.
    FreshDisk();
    EXPECT_EQ(partition_clean(kDisk, PARTITION_CLEAN_ALL), 0);
    EXPECT_EQ(Label(), "dos");
    // Adding the signature to a disk that already has one succeeds as well.
    EXPECT_EQ(partition_table_add(kDisk), 0);
    EXPECT_EQ(partition_clean(nullptr, PARTITION_CLEAN_ALL), -1);
}

// A failure of either step makes partition_clean return -1, but -M1 still runs after a failed
// delete.
TEST(PartitionClean, FailuresAreReported)
{
    struct Case {
        const char *shell;
        int result;
        std::vector<std::string> commands;
    } cases[] = {
        {"", 0, {"--fast-delete 3:128 /dev/sdb", "-M1 /dev/sdb"}},
        {"[ \"$1\" = --fast-delete ] && exit 1", -1, {"--fast-delete 3:128 /dev/sdb", "-M1 /dev/sdb"}},
        {"[ \"$1\" = -M1 ] && exit 1", -1, {"--fast-delete 3:128 /dev/sdb", "-M1 /dev/sdb"}},
    };
    for (const Case &c : cases) {
        FakeTool tool = InstallFakeTool("/sbin/sfdisk", FakeOpts("", 0, c.shell));
        EXPECT_EQ(partition_clean(kDisk, PARTITION_CLEAN_DATA), c.result) << c.shell;
        EXPECT_EQ(tool.CommandLines(), c.commands);
    }
    FakeTool tool = InstallFakeTool("/sbin/sfdisk");
    partition_clean(kDisk, PARTITION_CLEAN_SYSTEM);
    partition_clean(kDisk, PARTITION_CLEAN_ALL);
    // The system kind deletes the range 1:2 and the full clean passes -1 instead of a range. In
    // both calls the delete comes before -M1.
    EXPECT_EQ(tool.CommandLines(), (std::vector<std::string>{"--fast-delete 1:2 /dev/sdb", "-M1 /dev/sdb",
                                                             "--fast-delete -1 /dev/sdb", "-M1 /dev/sdb"}));
    InstallFakeTool("/sbin/sfdisk", FakeOpts("", 2));
    SyslogCapture log;
    EXPECT_EQ(partition_table_add(kDisk), -1);
    EXPECT_TRUE(log.Contains("Failed to add ms-dos signature to /dev/sdb, err=2")) << log.Joined();
}

TEST(PartitionExec, CreatesAndDeletesOnePartition)
{
    WritePortConfig();
    InstallBoxSfdisk();
    FreshDisk();
    // The fields are number, type, start and size in sectors. A start of 0 means directly behind
    // the previous partition and a size of 0 the rest of the disk, so p2 begins at 2048 + 100000 =
    // 102048.
    PARTITION_ELEMENT p1 = {1, 0x83, 2048, 100000};
    PARTITION_ELEMENT p2 = {2, 0xFD, 0, 0};
    ASSERT_EQ(partition_exec(PARTITION_OP_CREATE, kDisk, &p1), 0);
    ASSERT_EQ(partition_exec(PARTITION_OP_CREATE, kDisk, &p2), 0);
    const unsigned long long n = 8 * kGiB / 512;
    EXPECT_EQ(Dump(), (std::vector<std::string>{P(1, 2048, 100000, "83"), P(2, 102048, n - 102048, "fd")}));
    // Creating leaves the tool's output in partition.sdb, while deleting writes
    // partition_create.sdb, so the file names do not follow the operation.
    EXPECT_TRUE(Exists("/tmp/partition.sdb"));
    ASSERT_EQ(partition_exec(PARTITION_OP_DELETE, kDisk, &p1), 0);
    // Partition 2 keeps its number and place when 1 is deleted.
    EXPECT_EQ(Dump(), (std::vector<std::string>{P(2, 102048, n - 102048, "fd")}));
    EXPECT_TRUE(Exists("/tmp/partition_create.sdb"));
    SyslogCapture log;
    EXPECT_EQ(partition_exec(PARTITION_OP_DELETE, kDisk, &p1), -1);  // gone already
    EXPECT_TRUE(log.Contains("Failed to [/sbin/sfdisk -N1 -q -f --no-reread -o0 -z0 -t0 -F -D /dev/sdb]"))
        << log.Joined();
    EXPECT_NE(ReadFile("/tmp/partition_create.sdb").value_or("").find("does not exist"), std::string::npos);
    EXPECT_EQ(partition_exec(3, kDisk, &p1), -1);
    EXPECT_EQ(partition_exec(PARTITION_OP_CREATE, nullptr, &p1), -1);
    EXPECT_EQ(partition_exec(PARTITION_OP_CREATE, kDisk, nullptr), -1);
}

// Disk paths reach the tool as one argument each, never through a shell;
// output files are not followed through links.
TEST(PartitionCommands, RunWithoutAShellAndSafeOutputFiles)
{
    FakeTool tool = InstallFakeTool("/sbin/sfdisk", FakeOpts("done\n"));
    // Read by a shell, the semicolon would end the command and the rest would create /tmp/owned.
    // The argument list below must hold the path in one piece.
    const std::string hostile = "/dev/sdb; touch /tmp/owned #";
    EXPECT_EQ(partition_table_add(hostile.c_str()), 0);
    ASSERT_EQ(tool.Calls().size(), 1u);
    EXPECT_EQ(tool.Calls()[0].argv, (std::vector<std::string>{"/sbin/sfdisk", "-M1", hostile}));
    EXPECT_FALSE(Exists("/tmp/owned"));

    // A link planted at an output file (symbolic or hard) is replaced by a
    // new file, its target untouched.
    WriteFile("/tmp/victim", "precious\n");
    PARTITION_ELEMENT e = {3, 0x83, 0, 0};
    struct Planted {
        const char *file;
        int op;
        int (*plant)(const char *, const char *);
    } planted[] = {{"/tmp/partition.sdb", PARTITION_OP_CREATE, symlink},
                   {"/tmp/partition.sdb", PARTITION_OP_CREATE, link},
                   {"/tmp/partition_create.sdb", PARTITION_OP_DELETE, link}};
    for (const Planted &p : planted) {
        // symlink and link both fail when the name exists, so the file of the previous round has
        // to go first.
        unlink(p.file);
        ASSERT_EQ(p.plant("/tmp/victim", p.file), 0) << p.file;
        tool.Clear();
        ASSERT_EQ(partition_exec(p.op, kDisk, &e), 0) << p.file;
        EXPECT_EQ(ReadFile("/tmp/victim").value_or(""), "precious\n") << p.file;
        struct stat st;
        // lstat looks at the name itself and not at a link's target, so a symbolic link left in
        // place would fail the regular-file check. A link count of 1 rules out a hard link that
        // still shares the data of /tmp/victim.
        ASSERT_EQ(lstat(p.file, &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_nlink == 1) << p.file;
        EXPECT_EQ(ReadFile(p.file).value_or(""), "done\n") << p.file;
    }
    // The last round of the loop was a deletion, so one more creation is run to check its command
    // line. Start 0 becomes -j0 and size 0 becomes -z-1.
    ASSERT_EQ(partition_exec(PARTITION_OP_CREATE, kDisk, &e), 0);
    EXPECT_EQ(tool.CommandLines().back(), "-N3 -uS -q -f -j0 -z-1 -t83 -F /dev/sdb");
    // A directory in the way is not removed: the step fails.
    ASSERT_EQ(mkdir("/tmp/partition.sdc", 0755), 0);
    tool.Clear();
    EXPECT_EQ(partition_exec(PARTITION_OP_CREATE, "/dev/sdc", &e), -1);
    // The output file is prepared before the tool starts, so a failure there leaves the disk
    // untouched.
    EXPECT_TRUE(tool.Calls().empty());

    // A disk path with further slashes keeps its output file in /tmp.
    EXPECT_EQ(partition_exec(PARTITION_OP_CREATE, "/dev/md/sdb", &e), 0);
    // The path behind /dev/ becomes the suffix, with its slash turned into an underscore: md/sdb
    // gives md_sdb.
    EXPECT_TRUE(Exists("/tmp/partition.md_sdb"));

    // A tool ended by a signal failed.
    InstallFakeTool("/sbin/sfdisk", FakeOpts("", 0, "kill -9 $$"));
    EXPECT_EQ(partition_exec(PARTITION_OP_CREATE, kDisk, &e), -1);
    EXPECT_EQ(partition_table_add(kDisk), -1);
}

// The partition device is the disk path with the number appended, and a bare name gets /dev/ in
// front: sdc and 1 give /dev/sdc1. Partition numbers start at 1, so 0 is refused.
TEST(PartitionSuperblock, ZeroesThePartitionsMdSuperblock)
{
    FakeTool mdadm = InstallFakeTool("/sbin/mdadm");
    EXPECT_EQ(partition_superblock_zero("/dev/sdb", 3), 0);
    EXPECT_EQ(partition_superblock_zero("sdc", 1), 0);
    EXPECT_EQ(mdadm.CommandLines(),
              (std::vector<std::string>{"--zero-superblock /dev/sdb3", "--zero-superblock /dev/sdc1"}));
    EXPECT_EQ(partition_superblock_zero("/dev/sdb", 0), -1);
    EXPECT_EQ(partition_superblock_zero(nullptr, 1), -1);
    InstallFakeTool("/sbin/mdadm", FakeOpts("", 1));
    EXPECT_EQ(partition_superblock_zero("/dev/sdb", 3), -1);
    EXPECT_EQ(partition_superblock_zero("/dev/vemoboot", 1), -1);
}
