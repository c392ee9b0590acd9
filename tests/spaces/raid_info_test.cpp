// md array records read from sysfs fixtures: member states, array status,
// member size, list order and search, system-disk status.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "md_fixtures.h"
#include "platform/md_device.h"
#include "testkit.h"
#include "vemo_raid.h"
#include "vlibc_error.h"

using namespace vemo::test;
using namespace md_fixtures;

namespace {

// Gives the port masks to the tests that match arrays by whole disk; they call it before searching
// or asking for a disk's status.
void WritePortConfig()
{
    WriteFile("/etc.defaults/vemoinfo.conf",
              "internalportcfg=\"0xff\"\nesataportcfg=\"0x0\"\nusbportcfg=\"0x30000\"\n");
}

// Leaves the level at the default of Array, which the records read back as RAID1. Tests of other
// levels set the level, size or sync fields on the result before writing it.
Array Raid1(int num, std::vector<Member> members, int raidDisks = 2)
{
    Array a;
    a.num = num;
    a.raidDisks = raidDisks;
    a.members = std::move(members);
    return a;
}

}  // namespace

// Faulty and error win over in_sync when both words are present, and write_mostly alone counts as
// in sync. A spare splits by its slot: "none" gives a plain spare with slot -1, a number gives
// RAID_DISK_SPARE_SLOT with that slot.
TEST(RaidInfo, MemberStateWords)
{
    struct Case {
        std::string state, slot;
        int want, wantSlot;
    } cases[] = {
        {"faulty", "1", RAID_DISK_FAULTY, 1},        {"in_sync,faulty", "0", RAID_DISK_FAULTY, 0},
        {"in_sync,error", "0", RAID_DISK_ERROR, 0},  {"in_sync", "3", RAID_DISK_IN_SYNC, 3},
        {"spare", "none", RAID_DISK_SPARE, -1},      {"spare", "2", RAID_DISK_SPARE_SLOT, 2},
        {"write_mostly", "1", RAID_DISK_IN_SYNC, 1},
    };
    for (const Case &c : cases) {
        RemoveTree("/sys/block/md9");
        WriteArray(Raid1(9, {{"sdb3", c.state, c.slot}}));
        RAID_DISK *d = nullptr;
        ASSERT_EQ(raid_disk_create("/sys/block/md9/md/dev-sdb3", &d), 0) << c.state;
        EXPECT_STREQ(d->szPath, "/dev/sdb3");
        EXPECT_EQ(d->state, c.want) << c.state;
        EXPECT_EQ(d->slot, c.wantSlot) << c.state;
        raid_disk_list_free(d);
    }
    RAID_DISK *d = nullptr;
    // A folder name without the dev- prefix is refused with its own code, while a well-formed name
    // with no folder behind it fails on opening.
    EXPECT_EQ(raid_disk_create("/sys/block/md9/md/rd0", &d), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x9A00);
    EXPECT_EQ(raid_disk_create("/sys/block/md9/md/dev-sdz1", &d), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_OPEN);
}

// The status comes from the members that are in sync against the array's width. A RAID1 of 4 is
// degraded down to its last good copy and crashed without one. A RAID5 of 3 is degraded with 2 in
// sync and crashed with 1. A member in error crashes the RAID5 even though two others are in sync.
TEST(RaidInfo, StatusDecision)
{
    struct Case {
        const char *what;
        std::string level;
        int raidDisks;
        std::vector<Member> members;
        int degraded;
        int want;
        // clang-format off
    } cases[] = {
        {"raid1 of 4, one in sync", "raid1", 4, {{"sda3", "in_sync", "0"}, {"sdb3", "faulty", "1"}}, 0,
         RAID_STATUS_DEGRADED},
        {"raid1 of 4, none in sync", "raid1", 4, {{"sda3", "faulty", "0"}}, 0, RAID_STATUS_CRASHED},
        {"raid1 without members", "raid1", 4, {}, 0, RAID_STATUS_CRASHED},
        {"raid5 whole", "raid5", 3, {{"sda3", "in_sync", "0"}, {"sdb3", "in_sync", "1"}, {"sdc3", "in_sync", "2"}}, 0,
         RAID_STATUS_NORMAL},
        {"raid5 one missing", "raid5", 3, {{"sda3", "in_sync", "0"}, {"sdb3", "in_sync", "1"}}, 0,
         RAID_STATUS_DEGRADED},
        {"raid5 two missing", "raid5", 3, {{"sda3", "in_sync", "0"}}, 0, RAID_STATUS_CRASHED},
        {"raid5 member in error", "raid5", 3,
         {{"sda3", "in_sync", "0"}, {"sdb3", "in_sync", "1"}, {"sdc3", "error", "2"}}, 0, RAID_STATUS_CRASHED},
        // RAID10 takes the driver's verdict whatever the members say.
        {"raid10 by the driver", "raid10", 4, {{"sda3", "in_sync", "0"}}, 1, RAID_STATUS_DEGRADED},
        {"raid10 whole by the driver", "raid10", 4, {{"sda3", "in_sync", "0"}}, 0, RAID_STATUS_NORMAL},
    };
    // clang-format on
    for (const Case &c : cases) {
        // The cases share md3 but not their members. Without the removal, "raid1 without members"
        // would still find the dev-sda3 folder of the case before it.
        RemoveTree("/sys/block/md3");
        Array a = Raid1(3, c.members, c.raidDisks);
        a.level = c.level;
        a.degraded = c.degraded;
        WriteArray(a);
        RAID_INFO *info = nullptr;
        ASSERT_EQ(raid_info_get("/dev/md3", &info), 1) << c.what;
        EXPECT_EQ(info->status, c.want) << c.what;
        raid_info_free(info);
    }
}

TEST(RaidInfo, RecordFields)
{
    // The spare holds slot 1 but is not in sync, so one of two copies counts and the status below
    // is degraded.
    Array a = Raid1(2, {{"sda3", "in_sync", "0"}, {"sdb3", "spare", "1"}});
    a.syncAction = "recover";
    a.syncCompleted = "100 / 400";
    a.componentKiB = 5000;
    a.sizeSectors = 10000;
    WriteArray(a);
    RAID_INFO *info = nullptr;
    ASSERT_EQ(raid_info_get("/dev/md2", &info), 1);
    EXPECT_EQ(info->mdNum, 2);
    EXPECT_STREQ(info->szPath, "/dev/md2");
    EXPECT_EQ(info->level, RAID_LEVEL_1);
    EXPECT_EQ(info->sbMajor, 1);
    EXPECT_EQ(info->sbMinor, 2);
    // The two sizes come in different units: 10000 sectors of 512 bytes and 5000 KiB both make
    // 5120000 bytes.
    EXPECT_EQ(info->ullSize, 10000ull * 512);
    EXPECT_EQ(info->ullMemberSize, 5000ull * 1024);
    // State 1 goes with a sync that has made progress; the same action with 0 done gives state 2
    // further down.
    EXPECT_EQ(info->sync.state, 1u);
    EXPECT_EQ(info->sync.ullDone, 100u);
    EXPECT_EQ(info->sync.ullTotal, 400u);
    EXPECT_EQ(info->status, RAID_STATUS_DEGRADED);
    // Members run from the last sysfs entry to the first.
    ASSERT_NE(info->pDisks, nullptr);
    EXPECT_STREQ(info->pDisks->szPath, "/dev/sdb3");
    EXPECT_EQ(info->pDisks->state, RAID_DISK_SPARE_SLOT);
    ASSERT_NE(info->pDisks->next, nullptr);
    EXPECT_STREQ(info->pDisks->next->szPath, "/dev/sda3");
    // The second argument selects the states to count; 0x19 lets through both the in-sync member
    // and the spare with a slot.
    EXPECT_EQ(raid_disk_count(info->pDisks, 0x19), 2);
    // The copy has a member list of its own, in reverse order: it starts with sda3 where the
    // original starts with sdb3. It is freed separately, so code that depends on member order must
    // not treat the two as alike.
    RAID_INFO *copy = raid_info_dup(info);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->pDisks->szPath, "/dev/sda3");
    raid_info_free(copy);
    raid_info_free(info);

    // Nothing done yet; RAID0 contributes no member size.
    RemoveTree("/sys/block/md2");
    a.syncCompleted = "0 / 400";
    a.level = "raid0";
    WriteArray(a);
    ASSERT_EQ(raid_info_get("/dev/md2", &info), 1);
    EXPECT_EQ(info->sync.state, 2u);
    EXPECT_EQ(info->ullMemberSize, 0u);
    raid_info_free(info);

    // Three results must be told apart: 1 with a record, -1 for a path that does not name an md
    // array, and 0 for an md node with no array behind it.
    EXPECT_EQ(raid_info_get("/dev/sda", &info), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0xBE00);
    WriteFile("/dev/md7", "");
    EXPECT_EQ(raid_info_get("/dev/md7", &info), 0);
}

TEST(RaidInfo, MemberSizeFromSysfsForBigArrays)
{
    // 0xFFFFFFFF bytes or more: the 32-bit size field does not count.
    Array a = Raid1(4, {{"sda3", "in_sync", "0"}, {"sdb3", "in_sync", "1"}});
    // 0xFFFFFFFF / 512 is 8388607 after rounding down, so one more gives 8388608 sectors or
    // 4294967296 bytes, the first whole sector count that reaches the limit.
    a.sizeSectors = 0xFFFFFFFFull / 512 + 1;
    a.componentKiB = 3000000000ull;  // beyond the signed 32-bit field
    WriteArray(a);
    RAID_INFO *info = nullptr;
    ASSERT_EQ(raid_info_get("/dev/md4", &info), 1);
    EXPECT_EQ(info->ullMemberSize, 3000000000ull * 1024);
    raid_info_free(info);
}

TEST(RaidInfo, ComponentSizeOfPartitionableArrays)
{
    // The name mdp stands under both headings, as character major 9 and as block major 254, while
    // block major 9 is md. A parser that took the character line would hold major 9 for mdp.
    BindFileOver("/proc/devices",
                 "Character devices:\n  1 mem\n  9 mdp\n\nBlock devices:\n  8 sd\n  9 md\n259 blkext\n254 mdp\n");
    // Not an mdp node: the md file by minor.
    WriteArray(Raid1(6, {{"sda3", "in_sync", "0"}}));
    WriteFile("/sys/block/md6/md/component_size", "777\n");
    int fd = open("/dev/md6", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // The file gives KiB and the result is in 512-byte sectors, so 777 becomes 1554.
    EXPECT_EQ(raid_component_size_get(fd), 777u * 2);
    // A full 50-byte read gives 0.
    WriteFile("/sys/block/md6/md/component_size", std::string(60, '1'));
    EXPECT_EQ(raid_component_size_get(fd), 0u);
    close(fd);
}

TEST(RaidInfo, EnumerationOrderAndVanishedArrays)
{
    for (int n : {0, 1, 5, 13}) WriteArray(Raid1(n, {{"sda" + std::to_string(n + 1), "in_sync", "0"}}));
    // md13's node went away after it was listed: skipped, not counted.
    unlink("/dev/md13");
    RAID_LIST *list = nullptr;
    ASSERT_EQ(raid_info_enum(&list), 3);
    std::vector<std::string> order;
    for (RAID_LIST *n = list; n; n = n->next) order.push_back(n->pInfo->szPath);
    // The order is not numeric. By name the folders sort as md0, md1, md13, md5; the result keeps
    // md0 at the head and has the others in reverse, which fits putting each later record right
    // behind the head.
    EXPECT_EQ(order, (std::vector<std::string>{"/dev/md0", "/dev/md5", "/dev/md1"}));
    EXPECT_EQ(raid_list_count(list), 3);
    // A shared list is freed by its last owner.
    list->holders = 2;
    raid_list_free(list);
    EXPECT_EQ(list->holders, 1);
    raid_list_free(list);
}

// The six arrays differ in level, members, status or progress and are read in one enumeration, so
// a value carried over from another array's folder would show up as a mismatch.
TEST(RaidInfo, ArraysOfOneEnumerationEachFromTheirOwnFolder)
{
    struct Case {
        int num;
        std::string level;
        int raidDisks;
        std::vector<Member> members;  // in sysfs order
        std::vector<int> wantStates;  // of the record's list, last entry first
        int active, spare, status;
        unsigned done, total;
        // clang-format off
    } cases[] = {
        {2, "raid1", 2, {{"sda3", "in_sync", "0"}, {"sdb3", "in_sync", "1"}},
         {RAID_DISK_IN_SYNC, RAID_DISK_IN_SYNC}, 2, 0, RAID_STATUS_NORMAL, 0, 0},
        {3, "raid1", 2, {{"sdc3", "in_sync", "0"}, {"sdd3", "faulty", "1"}},
         {RAID_DISK_FAULTY, RAID_DISK_IN_SYNC}, 1, 0, RAID_STATUS_DEGRADED, 0, 0},
        {4, "raid5", 3, {{"sde3", "in_sync", "0"}, {"sdf3", "in_sync", "1"}, {"sdg3", "in_sync", "2"},
                         {"sdh3", "spare", "none"}},
         {RAID_DISK_SPARE, RAID_DISK_IN_SYNC, RAID_DISK_IN_SYNC, RAID_DISK_IN_SYNC}, 3, 1, RAID_STATUS_NORMAL, 3, 9},
        {5, "raid5", 3, {{"sdi3", "in_sync", "0"}}, {RAID_DISK_IN_SYNC}, 1, 0, RAID_STATUS_CRASHED, 0, 0},
        {6, "raid1", 2, {{"sdj3", "in_sync", "0"}, {"sdk3", "spare", "1"}},
         {RAID_DISK_SPARE_SLOT, RAID_DISK_IN_SYNC}, 1, 1, RAID_STATUS_DEGRADED, 0, 0},
        {7, "raid5", 3, {{"sdl3", "in_sync", "0"}, {"sdm3", "in_sync", "1"}, {"sdn3", "error", "2"}},
         {RAID_DISK_ERROR, RAID_DISK_IN_SYNC, RAID_DISK_IN_SYNC}, 2, 0, RAID_STATUS_CRASHED, 0, 0},
    };
    // clang-format on
    for (const Case &c : cases) {
        Array a = Raid1(c.num, c.members, c.raidDisks);
        a.level = c.level;
        // Arrays without a total keep the default sync fields, and their records must report 0
        // done of 0. Just md4 has progress, written as "3 / 9".
        if (c.total) {
            a.syncAction = "recover";
            a.syncCompleted = std::to_string(c.done) + " / " + std::to_string(c.total);
        }
        WriteArray(a);
    }
    RAID_LIST *list = nullptr;
    ASSERT_EQ(raid_info_enum(&list), 6);
    for (const Case &c : cases) {
        const std::string path = "/dev/md" + std::to_string(c.num);
        const RAID_INFO *info = nullptr;
        // The record is searched by path because the list order differs from the order of the
        // cases. The condition on info ends the walk at the first match.
        for (const RAID_LIST *n = list; n && !info; n = n->next)
            if (n->pInfo && path == n->pInfo->szPath) info = n->pInfo;
        ASSERT_NE(info, nullptr) << path;
        std::vector<std::string> names;
        std::vector<int> states, slots;
        for (const RAID_DISK *d = info->pDisks; d; d = d->next) {
            names.push_back(d->szPath);
            states.push_back(d->state);
            slots.push_back(d->slot);
        }
        std::vector<std::string> wantNames;
        std::vector<int> wantSlots;
        // The record lists its members from the last sysfs entry to the first, so the expected
        // names and slots are built backwards. For md4 that is sdh3 with slot -1, then sdg3, sdf3
        // and sde3 with slots 2, 1 and 0.
        for (auto m = c.members.rbegin(); m != c.members.rend(); ++m) {
            wantNames.push_back("/dev/" + m->name);
            wantSlots.push_back(m->slot == "none" ? -1 : std::stoi(m->slot));
        }
        EXPECT_EQ(names, wantNames) << path;
        EXPECT_EQ(states, c.wantStates) << path;
        EXPECT_EQ(slots, wantSlots) << path;
        EXPECT_EQ(info->raidDisks, c.raidDisks) << path;
        // Members in sync count as active; faulty and error ones do not, so md7 has 2 of 3. Both
        // kinds of spare count as spare: sdh3 without a slot in md4 and sdk3 with slot 1 in md6.
        EXPECT_EQ(info->activeDisks, c.active) << path;
        EXPECT_EQ(info->spareDisks, c.spare) << path;
        EXPECT_EQ(info->status, c.status) << path;
        EXPECT_EQ(info->sync.ullDone, c.done) << path;
        EXPECT_EQ(info->sync.ullTotal, c.total) << path;
    }
    raid_list_free(list);
}

TEST(RaidInfo, EachRecordReadsItsFolderAnew)
{
    // Within one reading a file is read once: the first text answers until
    // the reading ends, an inner reading shares the outer one.
    WriteFile("/sys/block/md9/md/level", "raid1\n");
    char buf[64];
    ssize_t n = 0;
    {
        // The reading lasts as long as this object, so the braces decide when remembered text is
        // dropped.
        const vemo::platform::MdSysfsReading outer;
        ASSERT_EQ(vemo::platform::MdSysfsRead("/sys/block/md9/md/level", buf, sizeof buf, &n), 0);
        EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), "raid1\n");
        // The file changes while the outer reading is open; answers inside it must go on giving
        // raid1, so that one record does not mix old and new values.
        WriteFile("/sys/block/md9/md/level", "raid5\n");
        {
            const vemo::platform::MdSysfsReading inner;
            // The remembered text is cut to the size the caller asks for: 3 bytes give "rai" and n
            // is 3. A short request must not shorten what later calls get, as the full read after
            // this block shows.
            ASSERT_EQ(vemo::platform::MdSysfsRead("/sys/block/md9/md/level", buf, 3, &n), 0);
            EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), "rai");
        }
        // The end of the inner reading must not clear what the outer one remembers.
        ASSERT_EQ(vemo::platform::MdSysfsRead("/sys/block/md9/md/level", buf, sizeof buf, &n), 0);
        EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), "raid1\n");
        // A missing file gives -1 with errno set, just as a plain read would.
        EXPECT_EQ(vemo::platform::MdSysfsRead("/sys/block/md9/md/nothing", buf, sizeof buf, &n), -1);
        EXPECT_EQ(errno, ENOENT);
    }
    // With the outer reading gone the file is read afresh, and the new level appears.
    ASSERT_EQ(vemo::platform::MdSysfsRead("/sys/block/md9/md/level", buf, sizeof buf, &n), 0);
    EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), "raid5\n");

    // A record after a change sees it: a member failed, another joined.
    WriteArray(Raid1(2, {{"sda3", "in_sync", "0"}, {"sdb3", "in_sync", "1"}}));
    RAID_INFO *info = nullptr;
    ASSERT_EQ(raid_info_get("/dev/md2", &info), 1);
    EXPECT_EQ(info->status, RAID_STATUS_NORMAL);
    EXPECT_EQ(info->activeDisks, 2);
    raid_info_free(info);
    // These files are changed in place, without writing the array again. A record that reused the
    // first one's text would still show two active members and a normal status.
    WriteFile("/sys/block/md2/md/dev-sdb3/state", "faulty\n");
    WriteFile("/sys/block/md2/md/dev-sdc3/state", "spare\n");
    WriteFile("/sys/block/md2/md/dev-sdc3/slot", "none\n");
    info = nullptr;
    ASSERT_EQ(raid_info_get("/dev/md2", &info), 1);
    EXPECT_EQ(info->status, RAID_STATUS_DEGRADED);
    EXPECT_EQ(info->activeDisks, 1);
    EXPECT_EQ(info->spareDisks, 1);
    // All three members pass the selection 0x1F: one in sync, one faulty and one spare.
    EXPECT_EQ(raid_disk_count(info->pDisks, 0x1F), 3);
    raid_info_free(info);
}

TEST(RaidInfo, AReadingListsAndReadsAsPlainCallsDo)
{
    // Within a reading the folders it looks in stay open and answer the
    // listings and reads below them: every answer is the one glob(3) and a
    // plain read give, listing one folder again and again, and nothing
    // stays open after the reading.
    WriteArray(Raid1(9, {{"sdb3", "in_sync", "1"}, {"sda10", "in_sync", "0"}, {"sda9", "spare", "none"}}));
    // A wildcard at the start of a name must not match a leading dot, so dev-* and * skip this
    // entry while the pattern .* finds it.
    WriteFile("/sys/block/md9/md/.dev-hidden", "x\n");
    WriteFile("/sys/block/md9/md/rd0/state", "in_sync\n");
    // The patterns cover a repeated listing, hidden names, a character set, a single-character
    // wildcard, no match, a missing array, a name without wildcards, a wildcard in a folder part
    // and a trailing slash.
    const std::vector<std::string> patterns = {
        "/sys/block/md9/md/dev-*",  "/sys/block/md9/md/*",        "/sys/block/md9/md/.*",
        "/sys/block/md9/md/[dr]*",  "/sys/block/md9/md/dev-sd?3", "/sys/block/md9/md/nothing*",
        "/sys/block/md9/md/dev-*",  "/sys/block/md99/md/dev-*",   "/sys/block/md9/md/dev-sdb3",
        "/sys/block/md9/md*/dev-*", "/sys/block/md9/md/",
    };
    const std::vector<std::string> files = {"/sys/block/md9/md/level", "/sys/block/md9/md/dev-sda9/slot",
                                            "/sys/block/md9/size", "/sys/block/md9/md/dev-none/state"};
    // Equality takes in the return code and the order of the paths, not just the set of names.
    struct Answer {
        int rc;
        std::vector<std::string> paths;
        bool operator==(const Answer &o) const { return rc == o.rc && paths == o.paths; }
    };
    auto list = [](const std::string &pattern) {
        Answer a{0, {}};
        a.rc = vemo::platform::MdSysfsGlob(pattern, a.paths);
        return a;
    };
    // Turns a failure into text with its error, so a missing file can be compared in the same way
    // as contents.
    auto read = [](const std::string &path) {
        char buf[64];
        ssize_t n = 0;
        if (vemo::platform::MdSysfsRead(path.c_str(), buf, sizeof buf, &n) != 0)
            return std::string("error ") + strerror(errno);
        return std::string(buf, static_cast<size_t>(n));
    };
    // These answers are taken before a reading exists and serve as the reference for the same
    // calls made inside one.
    std::vector<Answer> plainLists;
    std::vector<std::string> plainReads;
    for (const std::string &p : patterns) plainLists.push_back(list(p));
    for (const std::string &f : files) plainReads.push_back(read(f));
    // Paths sort by bytes and not by number: sda10 comes before sda9 because '1' is less than '9'.
    // The members were written with sdb3 first, so the order cannot come from their creation.
    ASSERT_EQ(plainLists[0].paths,
              (std::vector<std::string>{"/sys/block/md9/md/dev-sda10", "/sys/block/md9/md/dev-sda9",
                                        "/sys/block/md9/md/dev-sdb3"}));

    // A descriptor that the listing itself opens would appear in both counts alike, so the
    // comparison still holds.
    const size_t openBefore = ListDir("/proc/self/fd").size();
    {
        const vemo::platform::MdSysfsReading reading;
        // The folder is opened by the answers' look for it, or by a listing.
        int fd = open("/dev/md9", O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        uint64_t bytes = 0;
        ASSERT_EQ(vemo::platform::MdGetSize64(fd, &bytes), 0);
        EXPECT_EQ(bytes, 2048u * 512);
        for (size_t i = 0; i < patterns.size(); ++i) EXPECT_TRUE(list(patterns[i]) == plainLists[i]) << patterns[i];
        for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(read(files[i]), plainReads[i]) << files[i];
        // Closed inside the block, so that after the reading ends a higher count can come just
        // from folders left open.
        close(fd);
    }
    // The reading has been destroyed by now, and the folders it kept open must be closed with it.
    EXPECT_EQ(ListDir("/proc/self/fd").size(), openBefore);
}

TEST(RaidInfo, ListSearch)
{
    // The arrays differ in what the search can select on: md2 is idle on third partitions, md3 is
    // syncing on fourth partitions.
    Array idle = Raid1(2, {{"sda3", "in_sync", "0"}, {"sdb3", "in_sync", "1"}});
    Array syncing = Raid1(3, {{"sdc4", "in_sync", "0"}, {"sdd4", "in_sync", "1"}});
    syncing.syncAction = "resync";
    syncing.syncCompleted = "5 / 10";
    WriteArray(idle);
    WriteArray(syncing);
    WritePortConfig();
    RAID_LIST *list = nullptr;
    ASSERT_EQ(raid_info_enum(&list), 2);
    const int one = 1, zero = 0, part4 = 4;
    // A query holds a path, a pointer to the wanted sync state, a pointer to a partition number
    // and the kind of path: 1 for an array, 2 for a disk, 0 for none. A null pointer leaves that
    // condition out. Disks match as a whole, so sdb5 finds the array on sdb3. A disk that misses
    // still lets the state select a record, whereas an array path that misses does not.
    struct Case {
        const char *what;
        RAID_SEARCH q;
        int want;
        const char *path;
    } cases[] = {
        {"path", {"/dev/md3", nullptr, nullptr, 1}, 1, "/dev/md3"},
        // A path difference skips the record before the sync state counts.
        {"path miss with state", {"/dev/md9", &zero, nullptr, 1}, 0, nullptr},
        {"disk without partition", {"/dev/sdd", nullptr, nullptr, 2}, 1, "/dev/md3"},
        {"disk of other partition", {"/dev/sdb5", nullptr, nullptr, 2}, 1, "/dev/md2"},
        {"disk miss, state selects", {"/dev/sdh", &one, nullptr, 2}, 1, "/dev/md3"},
        {"partition", {nullptr, nullptr, &part4, 0}, 1, "/dev/md3"},
        {"idle", {nullptr, &zero, nullptr, 0}, 1, "/dev/md2"},
        {"nothing", {"/dev/sdh", nullptr, nullptr, 2}, 0, nullptr},
    };
    for (const Case &c : cases) {
        RAID_INFO *found = nullptr;
        EXPECT_EQ(raid_list_search(list, &c.q, &found), c.want) << c.what;
        if (c.path && found) {
            EXPECT_STREQ(found->szPath, c.path) << c.what;
        }
    }
    // A missing query is an error, -1, as opposed to the 0 of a search without a match.
    EXPECT_EQ(raid_list_search(list, nullptr, nullptr), -1);

    SzList *paths = VLIBCSzListAlloc(512);
    VLIBCSzListPush(&paths, "/dev/md2");
    VLIBCSzListPush(&paths, "/dev/md3");
    uint64_t done = 0, total = 0;
    // Progress is summed over the listed arrays. The idle md2 adds nothing, so the totals are the
    // 5 of 10 from md3.
    EXPECT_EQ(raid_rebuild_progress_caculate(paths, &done, &total), 0);
    EXPECT_EQ(done, 5u);
    EXPECT_EQ(total, 10u);
    VLIBCSzListFree(paths);
    raid_list_free(list);
}

TEST(RaidInfo, SyncActionAndActive)
{
    Array a = Raid1(2, {{"sda3", "in_sync", "0"}});
    // Each known word has a fixed number that callers depend on. An unknown word is an error, and
    // the output is then not checked.
    struct Case {
        std::string action;
        int rc, want;
    } cases[] = {{"idle", 0, 0},  {"frozen", 0, 1}, {"reshape", 0, 2}, {"resync", 0, 3},
                 {"check", 0, 4}, {"repair", 0, 5}, {"recover", 0, 6}, {"bogus", -1, -1}};
    for (const Case &c : cases) {
        a.syncAction = c.action;
        WriteArray(a);
        int action = -1;
        EXPECT_EQ(raid_sync_action_get(2, &action), c.rc) << c.action;
        if (c.rc == 0) {
            EXPECT_EQ(action, c.want) << c.action;
        }
    }
    int action = 0;
    // No array 8 was written, so there is no sync action to read.
    EXPECT_EQ(raid_sync_action_get(8, &action), -1);
    // The result is 0 for the word active, 1 for the state WriteArray leaves here, and -1 when the
    // file is empty or cannot be opened. Zero is thus the active case, and a plain truth test
    // would read it the wrong way round.
    EXPECT_EQ(raid_check_active("/dev/md2"), 1);
    WriteFile("/sys/block/md2/md/array_state", "active\n");
    EXPECT_EQ(raid_check_active("/dev/md2"), 0);
    WriteFile("/sys/block/md2/md/array_state", "");
    EXPECT_EQ(raid_check_active("/dev/md2"), -1);
    EXPECT_EQ(raid_check_active("/dev/md8"), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_OPEN);
}

TEST(RaidInfo, SystemDiskStatus)
{
    WritePortConfig();
    // Disks 1 to 3 carry swap; disk 5 does not.
    WriteFile("/etc/vemoinfo.conf", "swap_disks=\"1 2 3\"\n");
    WriteArray(Raid1(0,
                     {{"sda1", "in_sync", "0"},
                      {"sdb1", "faulty", "1"},
                      {"sdc1", "in_sync", "2"},
                      {"sde1", "in_sync", "3"},
                      {"sdf1", "in_sync", "4"}},
                     5));
    // md0 is the root array and md1 the swap array. The swap array has sda, sdb and sde, so sdc is
    // a swap disk missing from it and sde is in it without being one.
    WriteArray(Raid1(1, {{"sda2", "in_sync", "0"}, {"sdb2", "in_sync", "1"}, {"sde2", "in_sync", "2"}}, 5));
    RAID_SYSTEM sys{};
    ASSERT_EQ(raid_system_get(&sys), 0);
    // Status 1 is sound and 2 needs repair. A partition name stands for its disk, so sdb5 reports
    // the faulty sdb1 in the root array. A disk in neither array, sdd, returns 0 and has every
    // output set to RAID_DISK_NOT_MEMBER.
    struct Case {
        const char *disk;
        int rc, root, swap, status;
    } cases[] = {
        {"/dev/sda", 1, RAID_DISK_IN_SYNC, RAID_DISK_IN_SYNC, 1},
        {"/dev/sdb5", 1, RAID_DISK_FAULTY, RAID_DISK_IN_SYNC, 2},
        // A swap disk missing from the swap array needs repair.
        {"/dev/sdc", 1, RAID_DISK_IN_SYNC, RAID_DISK_NOT_MEMBER, 2},
        {"/dev/sdd", 0, RAID_DISK_NOT_MEMBER, RAID_DISK_NOT_MEMBER, RAID_DISK_NOT_MEMBER},
        // Not a swap disk but in the swap array: needs repair; outside it: sound.
        {"/dev/sde", 1, RAID_DISK_IN_SYNC, RAID_DISK_IN_SYNC, 2},
        {"/dev/sdf", 1, RAID_DISK_IN_SYNC, RAID_DISK_NOT_MEMBER, 1},
    };
    for (const Case &c : cases) {
        int root = 0, swap = 0, status = 0;
        EXPECT_EQ(raid_system_disk_status_detail_get(&sys, c.disk, &root, &swap), c.rc) << c.disk;
        EXPECT_EQ(root, c.root) << c.disk;
        EXPECT_EQ(swap, c.swap) << c.disk;
        // The short call must agree with the detailed one on the return code; it adds the verdict
        // drawn from the two member states and the swap disk list.
        EXPECT_EQ(raid_system_disk_status_get(&sys, c.disk, &status), c.rc) << c.disk;
        EXPECT_EQ(status, c.status) << c.disk;
    }
    raid_system_free(&sys);
    // Freeing also clears the pointer, so the structure holds no stale record before it is used
    // again.
    EXPECT_EQ(sys.pRoot, nullptr);
    // Both system arrays are required: with md1's node gone the call fails although md0 is still
    // there.
    unlink("/dev/md1");
    EXPECT_EQ(raid_system_get(&sys), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_SYSCALL);
}

// Counts the disks that hold redundancy, not data. RAID1 of 4 keeps one disk of data and gives 3;
// RAID10 halves the count rounding down, so 5 gives 2. A level outside the known ones gives -1.
TEST(RaidInfo, ParityCounts)
{
    struct Case {
        int level, n, want;
    } cases[] = {{RAID_LEVEL_0, 4, 0}, {RAID_LEVEL_LINEAR, 2, 0}, {RAID_LEVEL_1, 4, 3}, {RAID_LEVEL_5, 5, 1},
                 {RAID_LEVEL_6, 6, 2}, {RAID_LEVEL_10, 5, 2},     {0x40, 4, -1}};
    for (const Case &c : cases) EXPECT_EQ(raid_parity_disk_count(c.level, c.n), c.want) << c.level;
}
