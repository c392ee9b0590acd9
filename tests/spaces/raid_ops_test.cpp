// md array changes as mdadm command lines (a recording fake at /sbin/mdadm),
// the size cap marker, the rebuild wait and the scrubbing markers.
#include <sys/stat.h>
#include <unistd.h>

#include <regex>

#include "md_fixtures.h"
#include "platform/scaled_sleep.h"
#include "plant.h"
#include "testkit.h"
#include "vemo_raid.h"
#include "vlibc_error.h"

using namespace vemo::test;
using namespace md_fixtures;

// BackupNamedByTheClock is the only test here that moves the clock itself, through FreezeClock.
// GrowWithBackupForParity matches its time stamp with a digit pattern instead, so it holds at
// whatever time it runs.
VEMO_TEST_FIXED_CLOCK();

namespace {

// The caller owns the list and frees it with VLIBCSzListFree. An empty vector still gives an
// allocated list, not a null one.
SzList *List(const std::vector<std::string> &items)
{
    SzList *l = VLIBCSzListAlloc(0);
    // The push takes the address of the pointer, so it can put another list in its place. Only the
    // value of l after the last push may be used or returned.
    for (const std::string &s : items) VLIBCSzListPush(&l, s.c_str());
    return l;
}

// Each member is a name, an md state and a slot, as in {"sda3", "in_sync", "0"}. Naming fewer
// members than raidDisks is how the tests build an array with a missing disk; the degraded count
// is not derived from that, so a test that needs it sets it on the result.
Array Fixture(int num, const std::string &level, int raidDisks, std::vector<Member> members)
{
    Array a;
    a.num = num;
    a.level = level;
    a.raidDisks = raidDisks;
    a.members = std::move(members);
    return a;
}

// The file holds a divisor: with 1000 in it a wait of 30000 ms lasts 30 ms, as the ScaledSleep
// test below shows. Tests that poll or retry call this first, or they would wait in real time.
void FastWaits() { WriteFile(vemo::platform::kTimeScaleFile, "1000\n"); }

}  // namespace

// The wait is divided by the number in the file: 30000 / 1000 = 30 and 30000 / 2.5 = 12000. A
// missing or empty file, zero, a negative number, a word or text after the number leaves the wait
// at its full length; a trailing newline does no harm.
TEST(ScaledSleep, TimeScaleFile)
{
    struct Case {
        std::optional<std::string> content;
        unsigned long long want;
    } cases[] = {
        {std::nullopt, 30000}, {"1000\n", 30},   {"2.5", 12000},    {"0\n", 30000},
        {"-4\n", 30000},       {"abc\n", 30000}, {"10 s\n", 30000}, {"", 30000},
    };
    for (const Case &c : cases) {
        // Removed in each round so that an absent content really means no file, and no round reads
        // the number of the one before.
        unlink(vemo::platform::kTimeScaleFile);
        if (c.content) WriteFile(vemo::platform::kTimeScaleFile, *c.content);
        EXPECT_EQ(vemo::platform::ScaledMilliseconds(30000), c.want) << c.content.value_or("(absent)");
    }
}

// Each request must give one exact command line, option order included. Device places left over
// are filled with the word "missing": 3 raid devices + 0 spares - 2 given devices = 1 in the raid5
// case. Levels 0 and linear get neither --assume-clean nor a -x option, and raid10 drops -x even
// though it is asked for a spare.
TEST(RaidCreate, CommandLines)
{
    // Five images, as the raid10 case needs the most: 4 places and a spare.
    for (const char *dev : {"/dev/sda3", "/dev/sdb3", "/dev/sdc3", "/dev/sdd3", "/dev/sde3"}) WriteImage(dev, 64 << 20);
    // Major and minor, written as "0.90" after -e. A null version gives 1.2 in the other cases.
    const int v090[2] = {0, 90};
    struct Case {
        const char *what;
        int level, spares, raidDevs;
        // Given in bytes but passed to mdadm in KiB: 1 << 30 becomes -z1048576. Zero leaves -z
        // out, as no cap marker is set up in this test.
        uint64_t size;
        std::vector<std::string> devs;
        // Inverted sense: 0 asks for --assume-clean and 1 leaves it out, so that the new array
        // resyncs.
        int noAssumeClean;
        const int *version;
        std::string want;
        // clang-format off
    } cases[] = {
        {"raid5 of 3 from 2 devices is degraded", RAID_LEVEL_5, 0, 3, 0, {"/dev/sda3", "/dev/sdb3"}, 0, nullptr,
         "-C /dev/md2 -e 1.2 -amd --assume-clean -R -l5 -n3 -x0 /dev/sda3 /dev/sdb3 missing"},
        {"raid1 with a spare and a resync", RAID_LEVEL_1, 1, 2, 0, {"/dev/sda3", "/dev/sdb3", "/dev/sdc3"}, 1,
         nullptr, "-C /dev/md2 -e 1.2 -amd -R -l1 -n2 -x1 /dev/sda3 /dev/sdb3 /dev/sdc3"},
        {"raid1 of one device is forced", RAID_LEVEL_1, 0, 1, 0, {"/dev/sda3"}, 0, nullptr,
         "-C /dev/md2 -e 1.2 -amd --assume-clean -R -l1 -f -n1 -x0 /dev/sda3"},
        {"raid0 never assumes clean", RAID_LEVEL_0, 0, 2, 0, {"/dev/sda3", "/dev/sdb3"}, 0, nullptr,
         "-C /dev/md2 -e 1.2 -amd -R -l0 -n2 /dev/sda3 /dev/sdb3"},
        {"linear never assumes clean", RAID_LEVEL_LINEAR, 0, 2, 0, {"/dev/sda3", "/dev/sdb3"}, 0, nullptr,
         "-C /dev/md2 -e 1.2 -amd -R -llinear -n2 /dev/sda3 /dev/sdb3"},
        {"raid10 has a layout and no spare option", RAID_LEVEL_10, 1, 4, 0,
         {"/dev/sda3", "/dev/sdb3", "/dev/sdc3", "/dev/sdd3", "/dev/sde3"}, 0, nullptr,
         "-C /dev/md2 -e 1.2 -amd --assume-clean -R -l10 -n4 -pn2 /dev/sda3 /dev/sdb3 /dev/sdc3 /dev/sdd3 /dev/sde3"},
        {"raid6, metadata 0.90, a size", RAID_LEVEL_6, 0, 4, 1ull << 30, {"/dev/sda3", "/dev/sdb3", "/dev/sdc3", "/dev/sdd3"},
         0, v090, "-C /dev/md2 -e 0.90 -amd --assume-clean -R -l6 -n4 -x0 -z1048576 /dev/sda3 /dev/sdb3 /dev/sdc3 /dev/sdd3"},
    };
    // clang-format on
    for (const Case &c : cases) {
        // A new fake for each case, because the comparison expects a list of exactly one command
        // line.
        FakeTool mdadm = InstallFakeTool("/sbin/mdadm");
        SzList *devs = List(c.devs);
        RAID_CREATE_INFO req{"/dev/md2", c.version, c.level, c.spares, c.raidDevs, c.size, devs, c.noAssumeClean};
        EXPECT_EQ(raid_create(&req), 0) << c.what;
        EXPECT_EQ(mdadm.CommandLines(), std::vector<std::string>{c.want}) << c.what;
        VLIBCSzListFree(devs);
    }
}

// Requests with bad parameters must fail before mdadm is started; a valid request must still fail
// when mdadm itself does.
TEST(RaidCreate, RefusedRequestsRunNothing)
{
    FakeTool mdadm = InstallFakeTool("/sbin/mdadm");
    SzList *two = List({"/dev/sda3", "/dev/sdb3"});
    struct Case {
        const char *what;
        // The numbers after the level are spares, raid devices and size. Each case is meant to
        // trip one rule: with -1 spares and 3 raid devices the places add up to 2, just the number
        // of devices given, so only the check of the sign can refuse it.
        RAID_CREATE_INFO req;
    } cases[] = {
        {"spares as many as devices", {"/dev/md2", nullptr, RAID_LEVEL_1, 2, 1, 0, two, 0}},
        {"more devices than places", {"/dev/md2", nullptr, RAID_LEVEL_1, 0, 1, 0, two, 0}},
        {"no raid devices", {"/dev/md2", nullptr, RAID_LEVEL_1, 0, 0, 0, two, 0}},
        {"negative spares", {"/dev/md2", nullptr, RAID_LEVEL_1, -1, 3, 0, two, 0}},
        {"no md path", {nullptr, nullptr, RAID_LEVEL_1, 0, 2, 0, two, 0}},
        {"no devices", {"/dev/md2", nullptr, RAID_LEVEL_1, 0, 2, 0, nullptr, 0}},
    };
    SyslogCapture log;
    for (const Case &c : cases) EXPECT_EQ(raid_create(&c.req), -1) << c.what;
    EXPECT_EQ(raid_create(nullptr), -1);
    // Looked at after all the refused calls, so one command from any of them would show.
    EXPECT_TRUE(mdadm.Calls().empty());
    EXPECT_TRUE(log.Contains("Bad parameters"));
    VLIBCSzListFree(two);

    // From here the request is valid and the fake exits with 1, so the -1 comes from the command's
    // status and the log has to quote the command line.
    InstallFakeTool("/sbin/mdadm", Status(1));
    SzList *one = List({"/dev/sda3"});
    RAID_CREATE_INFO req{"/dev/md2", nullptr, RAID_LEVEL_1, 0, 1, 0, one, 0};
    EXPECT_EQ(raid_create(&req), -1);
    EXPECT_TRUE(log.Contains("Failed to do '/sbin/mdadm -C /dev/md2"));
    VLIBCSzListFree(one);
}

// A file /tmp/volume.N owned by root caps the size used of each member at N GiB. The cap is
// reported in KiB: 100 * 1048576 = 104857600. raid_create adds it as -z only when the smallest
// member is larger, so 200 GiB members are cut to 100 while an 80 GiB one leaves the option out.
TEST(RaidCreate, SizeCapMarker)
{
    const unsigned long long GiB = 1ull << 30;
    struct Case {
        const char *what;
        // Path and owner of each marker. The owner matters: the same name that caps the size for
        // uid 0 is ignored for uid 1000.
        std::vector<std::pair<std::string, uid_t>> markers;
        // Size of sda3 only. sdb3 has 300 GiB in every case, so sda3 is the smaller one and
        // decides.
        unsigned long long memberBytes;
        std::string sizeWord;  // "" for none
        // 1 when a valid marker was found, 0 when none was. A marker that is skipped is no error,
        // and the search goes on to the next one.
        int capResult;
        uint64_t capKiB;
    } cases[] = {
        {"members above the cap", {{"/tmp/volume.100", 0}}, 200 * GiB, " -z104857600", 1, 104857600},
        {"a member below the cap", {{"/tmp/volume.100", 0}}, 80 * GiB, "", 1, 104857600},
        {"no marker", {}, 200 * GiB, "", 0, 0},
        {"a marker not of root", {{"/tmp/volume.100", 1000}}, 200 * GiB, "", 0, 0},
        {"a marker not all digits", {{"/tmp/volume.1x", 0}}, 200 * GiB, "", 0, 0},
        {"a bad marker before a good one",
         {{"/tmp/volume.0a", 0}, {"/tmp/volume.150", 0}},
         200 * GiB,
         " -z157286400",
         1,
         157286400},
    };
    for (const Case &c : cases) {
        // The marker names differ between cases, so writing the new ones would not replace the
        // old. A volume.100 left behind would cap the "no marker" case.
        for (const std::string &f : ListDir("/tmp"))
            if (f.rfind("volume.", 0) == 0) unlink(("/tmp/" + f).c_str());
        for (const auto &[path, uid] : c.markers) {
            WriteFile(path, "");
            // Asserted, because the owner is what the case tests: if the change failed, the marker
            // of uid 1000 would still belong to the user running the test.
            ASSERT_EQ(chown(path.c_str(), uid, uid), 0);
        }
        WriteImage("/dev/sda3", c.memberBytes);
        WriteImage("/dev/sdb3", 300 * GiB);
        // A value that no case expects. The cases without a valid marker want 0, so the call has
        // to write its result even when it finds nothing.
        uint64_t cap = 7;
        EXPECT_EQ(raid_size_cap_get(&cap), c.capResult) << c.what;
        EXPECT_EQ(cap, c.capKiB) << c.what;
        FakeTool mdadm = InstallFakeTool("/sbin/mdadm");
        SzList *devs = List({"/dev/sda3", "/dev/sdb3"});
        RAID_CREATE_INFO req{"/dev/md2", nullptr, RAID_LEVEL_1, 0, 2, 0, devs, 0};
        EXPECT_EQ(raid_create(&req), 0) << c.what;
        EXPECT_EQ(mdadm.CommandLines(),
                  std::vector<std::string>{"-C /dev/md2 -e 1.2 -amd --assume-clean -R -l1 -n2 -x0" + c.sizeWord +
                                           " /dev/sda3 /dev/sdb3"})
            << c.what;
        VLIBCSzListFree(devs);
    }
    // The valid marker of the last case is still in place, yet a null result pointer gives 0, the
    // same answer as no marker.
    EXPECT_EQ(raid_size_cap_get(nullptr), 0);
}

// The level read from the array picks the command: a mirror takes a plain -a, a linear array has
// to be grown, and raid0 is refused.
TEST(RaidAdd, ByLevel)
{
    WriteArray(Fixture(2, "raid1", 2, {{"sda3", "in_sync", "0"}}));
    WriteArray(Fixture(3, "linear", 1, {{"sda4", "in_sync", "0"}}));
    WriteArray(Fixture(4, "raid0", 2, {{"sda5", "in_sync", "0"}, {"sdb5", "in_sync", "1"}}));
    FakeTool mdadm = InstallFakeTool("/sbin/mdadm", Out("mdadm: added /dev/sdb3\n"));
    EXPECT_EQ(raid_add("/dev/md2", "/dev/sdb3"), 0);
    EXPECT_EQ(raid_add("/dev/md3", "/dev/sdb4"), 0);
    SyslogCapture log;
    EXPECT_EQ(raid_add("/dev/md4", "/dev/sdc5"), -1);
    EXPECT_TRUE(log.Contains("Bad raid level to add disk: 1"));
    // No array 7 was written, so the lookup of its level fails and mdadm is not reached.
    EXPECT_EQ(raid_add("/dev/md7", "/dev/sdc5"), -1);
    EXPECT_TRUE(log.Contains("Failed to get RAID '/dev/md7' info."));
    // Two lines for four calls: the raid0 array and the unknown one ran nothing.
    EXPECT_EQ(mdadm.CommandLines(),
              (std::vector<std::string>{"/dev/md2 -a /dev/sdb3", "--grow /dev/md3 -a /dev/sdb4"}));
    // Two adds ran and the fake printed the same text for both, but the log holds it once: each
    // add starts the log afresh rather than appending.
    EXPECT_EQ(ReadFile("/tmp/raid_add.log").value_or(""), "mdadm: added /dev/sdb3\n");
    struct stat st;
    ASSERT_EQ(stat("/tmp/raid_add.log", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Exit status 2 rather than 1 shows that the log carries the status mdadm really gave.
    InstallFakeTool("/sbin/mdadm", Out("mdadm: cannot add\n", 2));
    EXPECT_EQ(raid_add("/dev/md2", "/dev/sdb3"), -1);
    EXPECT_TRUE(log.Contains("Failed to '/sbin/mdadm /dev/md2 -a /dev/sdb3', WEXITSTATUS(err) = 2"));
}

// raid_add writes mdadm's output to a fixed name in /tmp, where something else may already stand.
// Whatever it is, the call must succeed, leave a new regular file of its own there and not touch
// what the old entry led to.
TEST(RaidAdd, WhatOthersPlantAtTheLogsNameIsReplacedNotWrittenThrough)
{
    WriteArray(Fixture(2, "raid1", 2, {{"sda3", "in_sync", "0"}}));
    InstallFakeTool("/sbin/mdadm", Out("mdadm: added\n"));
    const char *log = "/tmp/raid_add.log";
    for (const Plant &plant : Plants()) {
        SCOPED_TRACE(plant.what);
        // The round before left a regular log at this name; it has to go before the next kind of
        // entry can be made there.
        RemoveTree(log);
        // Written anew each round, so that damage done in one round is not counted again in the
        // next.
        WriteFile("/tmp/precious", "keep\n", 0644);
        ASSERT_TRUE(plant.make(log, "/tmp/precious", "planted\n"));
        EXPECT_EQ(raid_add("/dev/md2", "/dev/sdb3"), 0);
        EXPECT_EQ(ReadFile("/tmp/precious").value_or(""), "keep\n");
        EXPECT_EQ(ReadFile(log).value_or(""), "mdadm: added\n");
        struct stat st;
        // lstat, not stat: a symbolic link still standing here would otherwise be judged by the
        // file it points to.
        ASSERT_EQ(lstat(log, &st), 0);
        // A link count of 1 rules out a name still shared with another file. The mask 07777 takes
        // in the set-id and sticky bits too, so the mode must be 0600 and nothing more.
        EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_uid == 0 && st.st_nlink == 1 && (st.st_mode & 07777) == 0600);
        // Writing through a link whose target does not exist would create that target, and the
        // check of the precious file would not notice.
        EXPECT_FALSE(Exists(DanglingTarget(log)));
    }
}

// With fault set, the member is first failed with -f, then its state is polled, and --remove
// follows only once it reads faulty. Without fault, --remove is sent at once, even for a member in
// sync. The fake never changes the state, so each poll sees what the case wrote.
TEST(RaidRemoveDisk, FaultRounds)
{
    FastWaits();
    SyslogCapture log;
    struct Case {
        const char *what;
        std::string state;
        int fault;
        int want;
        // A wait that runs out sends no --remove, and -f is sent once however many rounds are
        // polled.
        std::vector<std::string> calls;
        bool node = true;
    } cases[] = {
        {"no fault: removed at once", "in_sync", 0, 0, {"/dev/md2 --remove /dev/sdb3"}},
        {"faulted member goes", "faulty", 1, 0, {"/dev/md2 -f /dev/sdb3", "/dev/md2 --remove /dev/sdb3"}},
        {"still in sync after six rounds", "in_sync", 1, -1, {"/dev/md2 -f /dev/sdb3"}},
        {"a spare never leaves", "spare", 1, -1, {"/dev/md2 -f /dev/sdb3"}},
        // A member whose disk is gone has no node: mdadm names it so.
        {"its disk gone", "faulty", 1, 0, {"/dev/md2 -f detached", "/dev/md2 --remove detached"}, false},
    };
    for (const Case &c : cases) {
        // Clears the member entries of the case before, so that only the state written below can
        // be read.
        RemoveTree("/sys/block/md2");
        if (c.node) WriteFile("/dev/sdb3", "");
        else unlink("/dev/sdb3");
        WriteArray(Fixture(2, "raid1", 2, {{"sda3", "in_sync", "0"}, {"sdb3", c.state, "1"}}));
        FakeTool mdadm = InstallFakeTool("/sbin/mdadm");
        EXPECT_EQ(raid_remove_disk("/dev/md2", "/dev/sdb3", c.fault), c.want) << c.what;
        EXPECT_EQ(mdadm.CommandLines(), c.calls) << c.what;
    }
    EXPECT_TRUE(log.Contains("Failed to fault dev /dev/sdb3"));
    // Both paths must pass on a failing mdadm: with fault 1 the -f command fails, with fault 0 the
    // --remove does.
    InstallFakeTool("/sbin/mdadm", Status(1));
    EXPECT_EQ(raid_remove_disk("/dev/md2", "/dev/sdb3", 1), -1);
    EXPECT_EQ(raid_remove_disk("/dev/md2", "/dev/sdb3", 0), -1);
    EXPECT_EQ(raid_remove_disk(nullptr, "/dev/sdb3", 0), -1);
}

// The second argument is the number of disks to add, not the new total: 3 + 2 gives -n5 for the
// raid5 array and 2 + 1 gives -n3 for the mirror. Only the parity array gets a backup file; the
// mirror gets --force.
TEST(RaidDevCountChange, GrowWithBackupForParity)
{
    FastWaits();
    WriteArray(Fixture(2, "raid5", 3, {{"sda3", "in_sync", "0"}, {"sdb3", "in_sync", "1"}, {"sdc3", "in_sync", "2"}}));
    WriteArray(Fixture(3, "raid1", 2, {{"sda4", "in_sync", "0"}, {"sdb4", "in_sync", "1"}}));
    FakeTool mdadm = InstallFakeTool("/sbin/mdadm");
    EXPECT_EQ(raid_dev_count_change("/dev/md2", 2), 0);
    EXPECT_EQ(raid_dev_count_change("/dev/md3", 1), 0);
    SyslogCapture log;
    EXPECT_EQ(raid_dev_count_change("/dev/md3", 0), -1);
    EXPECT_TRUE(log.Contains("Bad parameters: diskCount=0"));
    // Read after the refused call with a count of 0, so the size of 2 also shows that this call
    // ran nothing.
    const auto lines = mdadm.CommandLines();
    // Asserted because both entries are indexed below.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("--grow /dev/md2 -n5 --backup-file=/etc/raid/bkp_reshape/"
                                                      "md2_[0-9]{8}_[0-9]{6}")))
        << lines[0];
    EXPECT_EQ(lines[1], "--grow /dev/md3 -n3 --force");  // the mirror's new slot stays missing
    struct stat st;
    ASSERT_EQ(stat("/etc/raid/bkp_reshape", &st), 0);
    // The directory of the backup files is created by the call and is open to its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    InstallFakeTool("/sbin/mdadm", Status(1));
    EXPECT_EQ(raid_dev_count_change("/dev/md3", 1), -1);
    EXPECT_TRUE(log.Contains("mdadm failed to [/sbin/mdadm --grow /dev/md3 -n3 --force], errno=1"));
}

// The reshape's backup file is named by the local time of the clock, also
// past what a 32-bit time_t holds.
TEST(RaidDevCountChange, BackupNamedByTheClock)
{
    FastWaits();
    // Local time is UTC here, so the expected stamps follow from the seconds alone.
    WriteFile("/etc/TZ", "UTC0\n");
    setenv("TZ", "UTC0", 1);
    WriteArray(Fixture(2, "raid5", 3, {{"sda3", "in_sync", "0"}, {"sdb3", "in_sync", "1"}, {"sdc3", "in_sync", "2"}}));
    // The last two values lie above 2147483647, the largest signed 32-bit number. The last is also
    // 60 days, 12:34:56 after the start of 2040, which falls on March 1 because February has 29
    // days that year.
    const struct {
        long long now;
        const char *stamp;
    } cases[] = {
        {1767225600, "20260101_000000"},
        {2208988800, "20400101_000000"},
        {2214218096, "20400301_123456"},
    };
    for (const auto &c : cases) {
        FreezeClock(c.now);
        FakeTool mdadm = InstallFakeTool("/sbin/mdadm");
        // The fake does not change the array, so each round starts from 3 disks again and asks for
        // -n4.
        EXPECT_EQ(raid_dev_count_change("/dev/md2", 1), 0) << c.stamp;
        EXPECT_EQ(mdadm.CommandLines(), std::vector<std::string>{std::string("--grow /dev/md2 -n4 --backup-file="
                                                                             "/etc/raid/bkp_reshape/md2_") +
                                                                 c.stamp});
    }
    ReleaseClock();
}

// A request's force flag adds -f and its UUID adds -u; a null UUID leaves the option out.
// raid_assemble_by_info gets the same kind of command from a RAID_INFO, taking path, UUID and
// members from it and never asking for force here.
TEST(RaidAssemble, CommandAndExitStatus)
{
    FakeTool mdadm = InstallFakeTool("/sbin/mdadm");
    SzList *devs = List({"/dev/sda3", "/dev/sdb3"});
    RAID_ASSEMBLE_INFO forced{"/dev/md2", "a1b2c3d4:00000000:11111111:22222222", 1, devs};
    RAID_ASSEMBLE_INFO plain{"/dev/md3", nullptr, 0, devs};
    EXPECT_EQ(raid_assemble(&forced), 0);
    EXPECT_EQ(raid_assemble(&plain), 0);
    RAID_INFO *info = raid_info_alloc();
    snprintf(info->szPath, sizeof info->szPath, "/dev/md4");
    snprintf(info->szUUID, sizeof info->szUUID, "0000:1111");
    RAID_DISK *d1 = raid_disk_list_alloc(), *d2 = raid_disk_list_alloc();
    snprintf(d1->szPath, sizeof d1->szPath, "/dev/sdc3");
    snprintf(d2->szPath, sizeof d2->szPath, "/dev/sdd3");
    raid_disk_list_push(&info->pDisks, d1);
    raid_disk_list_push(&info->pDisks, d2);
    ASSERT_STREQ(info->pDisks->szPath, "/dev/sdd3");  // the push puts a member first
    EXPECT_EQ(raid_assemble_by_info(info), 0);
    EXPECT_EQ(mdadm.CommandLines(),
              (std::vector<std::string>{
                  "/dev/md2 -A -f -u a1b2c3d4:00000000:11111111:22222222 --run /dev/sda3 /dev/sdb3",
                  "/dev/md3 -A --run /dev/sda3 /dev/sdb3",
                  "/dev/md4 -A -u 0000:1111 --run /dev/sdd3 /dev/sdc3",  // member-list order
              }));

    InstallFakeTool("/sbin/mdadm", Status(1));
    SyslogCapture log;
    EXPECT_EQ(raid_assemble(&plain), -1);
    EXPECT_EQ(raid_assemble_by_info(info), -1);
    EXPECT_TRUE(log.Contains("Failed to assemble /dev/md4"));
    // An allocated list without entries is refused like a missing one. The fake still fails at
    // this point, so -1 alone would prove nothing; the "Bad parameters" line tells the refusal
    // from a failed command.
    SzList *none = VLIBCSzListAlloc(0);
    RAID_ASSEMBLE_INFO empty{"/dev/md2", nullptr, 0, none};
    EXPECT_EQ(raid_assemble(&empty), -1);
    EXPECT_TRUE(log.Contains("Bad parameters"));
    VLIBCSzListFree(none);
    VLIBCSzListFree(devs);
    // The two disks were pushed onto info->pDisks and get no free of their own here.
    raid_info_free(info);
}

TEST(RaidStop, Command)
{
    FakeTool mdadm = InstallFakeTool("/sbin/mdadm");
    EXPECT_EQ(raid_stop("/dev/md2"), 0);
    EXPECT_EQ(mdadm.CommandLines(), std::vector<std::string>{"-S /dev/md2"});
    // A non-zero exit must come back as -1, with the array named in the log.
    InstallFakeTool("/sbin/mdadm", Status(1));
    SyslogCapture log;
    EXPECT_EQ(raid_stop("/dev/md2"), -1);
    EXPECT_TRUE(log.Contains("Failed to mdadm stop '/dev/md2'"));
}

// Once no sync is running, the array's status is compared with the mask of accepted ones: 0 if it
// is among them, -1 if not. A mask of 0 accepts even a crashed array, so it means "just wait".
TEST(RaidRebuildWait, StatusMask)
{
    FastWaits();
    const Array normal = Fixture(2, "raid1", 2, {{"sda3", "in_sync", "0"}, {"sdb3", "in_sync", "1"}});
    // One member of two is present. The count set on the next line goes with it, as Fixture does
    // not work it out.
    Array degraded = Fixture(2, "raid1", 2, {{"sda3", "in_sync", "0"}});
    degraded.degraded = 1;
    // A raid5 of 3 disks needs 2 of them and has 1 here, so it counts as crashed and not as
    // degraded.
    Array crashed = Fixture(2, "raid5", 3, {{"sda3", "in_sync", "0"}});
    struct Case {
        const char *what;
        const Array *array;
        int mask;
        int want;
    } cases[] = {
        {"normal, mask normal", &normal, RAID_STATUS_NORMAL, 0},
        {"degraded, mask normal|degraded", &degraded, RAID_STATUS_NORMAL | RAID_STATUS_DEGRADED, 0},
        {"degraded, mask normal", &degraded, RAID_STATUS_NORMAL, -1},
        {"crashed, mask 0", &crashed, 0, 0},
        {"crashed, mask normal|degraded", &crashed, RAID_STATUS_NORMAL | RAID_STATUS_DEGRADED, -1},
    };
    SyslogCapture log;
    for (const Case &c : cases) {
        RemoveTree("/sys/block/md2");
        WriteArray(*c.array);
        EXPECT_EQ(raid_rebuild_wait("/dev/md2", c.mask), c.want) << c.what;
    }
    EXPECT_TRUE(log.Contains("/dev/md2 build error, status is 2, rebuilding: 0"));
    // With both the md entry and the device node gone, the status cannot be read at all. That is
    // an error even for mask 0, given only after the retries that the log line counts.
    RemoveTree("/sys/block/md2");
    unlink("/dev/md2");
    EXPECT_EQ(raid_rebuild_wait("/dev/md2", 0), -1);
    EXPECT_TRUE(log.Contains("Failed to get /dev/md2 info, error=[0x900], return=-1, retry=6"));
}

// The array starts out degraded and recovering. StatusMask shows that a degraded array at rest
// gives -1 for this mask, so a result of 0 means the call waited for the end of the rebuild.
TEST(RaidRebuildWait, WaitsWhileSyncing)
{
    FastWaits();
    Array a = Fixture(2, "raid1", 2, {{"sda3", "in_sync", "0"}, {"sdb3", "spare", "1"}});
    a.syncAction = "recover";
    a.syncCompleted = "100 / 2048";
    a.degraded = 1;
    WriteArray(a);
    // The rebuild ends while the wait polls.
    BackgroundChild finisher([] {
        // The second process does the delayed writes, while the function itself returns 0 right
        // away and the test can go on to its wait.
        if (fork() == 0) {
            // A real 200 ms, not scaled by FastWaits, so that the wait below can start while the
            // array still says "recover".
            usleep(200 * 1000);
            WriteFile("/sys/block/md2/md/dev-sdb3/state", "in_sync\n");
            WriteFile("/sys/block/md2/md/degraded", "0\n");
            WriteFile("/sys/block/md2/md/sync_completed", "none\n");
            // Must be the last write. If "idle" appeared while the array was still marked
            // degraded, a poll in between would see a finished sync with the wrong status and
            // return -1.
            WriteFile("/sys/block/md2/md/sync_action", "idle\n");
            // _exit leaves without running the exit handlers copied from the test process.
            _exit(0);
        }
        return 0;
    });
    ASSERT_TRUE(finisher.Ready());
    EXPECT_EQ(raid_rebuild_wait("/dev/md2", RAID_STATUS_NORMAL), 0);
    // Shows that the wait did not return before the last write of the helper process.
    EXPECT_EQ(ReadFile("/sys/block/md2/md/sync_action").value_or(""), "idle\n");
}

// The switch goes into the array's auto_remap file as "1" or "0" and a newline. The path must be
// /dev/md followed by digits and nothing else.
TEST(RaidBadSectorRemap, WritesSwitch)
{
    WriteArray(Fixture(2, "raid1", 2, {{"sda3", "in_sync", "0"}}));
    WriteFile("/sys/block/md2/md/auto_remap", "0\n");
    EXPECT_EQ(raid_bad_sector_remap("/dev/md2", 1), 0);
    EXPECT_EQ(ReadFile("/sys/block/md2/md/auto_remap").value_or(""), "1\n");
    EXPECT_EQ(raid_bad_sector_remap("/dev/md2", 0), 0);
    EXPECT_EQ(ReadFile("/sys/block/md2/md/auto_remap").value_or(""), "0\n");
    SyslogCapture log;
    // In turn: no md device, text after the number, no number, a negative number.
    for (const char *bad : {"/dev/sda", "/dev/md2x", "/dev/md", "/dev/md-1"})
        EXPECT_EQ(raid_bad_sector_remap(bad, 1), -1) << bad;
    EXPECT_TRUE(log.Contains("invalide path /dev/sda"));
    // This name is well formed, but array 5 has no auto_remap file, so the write fails and another
    // message is logged.
    EXPECT_EQ(raid_bad_sector_remap("/dev/md5", 1), -1);
    EXPECT_TRUE(log.Contains("failed to /sys/block/md5/md/auto_remap"));
}

// A leading /dev/ is dropped, each run of slashes between names becomes one dot and slashes at the
// ends vanish: "//volume2//sub/" gives "volume2.sub". A "dev" further on is kept. A path with no
// name left in it is a bad parameter.
TEST(RaidScrubbing, MarkerPaths)
{
    struct Case {
        const char *vol;
        int want;
        std::string path;
    } cases[] = {
        {"/volume1", 0, "/.scrubbing.volume1"},
        {"/dev/md2", 0, "/.scrubbing.md2"},
        {"//volume2//sub/", 0, "/.scrubbing.volume2.sub"},
        {"/volume3/dev", 0, "/.scrubbing.volume3.dev"},
        {"/", -1, ""},
        {"", -1, ""},
    };
    for (const Case &c : cases) {
        char buf[64] = "untouched";
        EXPECT_EQ(raid_gen_data_scrubbing_file_path(c.vol, buf, sizeof buf), c.want) << c.vol;
        if (c.want == 0) {
            EXPECT_EQ(std::string(buf), c.path) << c.vol;
        } else {
            EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER) << c.vol;
        }
    }
    char small[19];  // "/.scrubbing.volume1" is 19 characters
    // Room is also needed for the closing null byte, so 19 is one short and 20 just fits.
    EXPECT_EQ(raid_gen_data_scrubbing_file_path("/volume1", small, sizeof small), -1);
    char fits[20];
    EXPECT_EQ(raid_gen_data_scrubbing_file_path("/volume1", fits, sizeof fits), 0);

    WriteFile("/.scrubbing.volume1", "");
    EXPECT_EQ(raid_remove_data_scrubbing("/volume1"), 0);
    EXPECT_FALSE(Exists("/.scrubbing.volume1"));
    // The marker is already gone, and removing it again still counts as success.
    EXPECT_EQ(raid_remove_data_scrubbing("/volume1"), 0);
    EXPECT_EQ(raid_remove_data_scrubbing(nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
}

// Partition 1 of a disk always joins md0, while partition 2 joins md1 only if the disk is listed
// in swap_disks. That makes two commands for sda and one for sdb.
TEST(RaidSystemAdd, RootAlwaysSwapBySetting)
{
    WriteFile("/etc.defaults/vemoinfo.conf",
              "internalportcfg=\"0xff\"\nesataportcfg=\"0x0\"\nusbportcfg=\"0x30000\"\n");
    WriteFile("/etc/vemoinfo.conf", "swap_disks=\"1 3\"\n");  // sda and sdc
    WriteArray(Fixture(0, "raid1", 4, {{"sdc1", "in_sync", "0"}}));
    WriteArray(Fixture(1, "raid1", 4, {{"sdc2", "in_sync", "0"}}));
    FakeTool mdadm = InstallFakeTool("/sbin/mdadm");
    EXPECT_EQ(raid_system_add("/dev/sda"), 0);  // a swap disk
    EXPECT_EQ(raid_system_add("/dev/sdb"), 0);  // not one
    EXPECT_EQ(mdadm.CommandLines(),
              (std::vector<std::string>{"/dev/md0 -a /dev/sda1", "/dev/md1 -a /dev/sda2", "/dev/md0 -a /dev/sdb1"}));
    InstallFakeTool("/sbin/mdadm", Status(1));
    SyslogCapture log;
    // The add to md0 comes first, so the failing fake is reported for that array although sda is a
    // swap disk as well.
    EXPECT_EQ(raid_system_add("/dev/sda"), -1);
    EXPECT_TRUE(log.Contains("Failed to add /dev/sda into /dev/md0"));
}
