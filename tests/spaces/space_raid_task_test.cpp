// The RAID task runner on the stand-in mdadm: the actions decided for the
// chosen disk groups of a VHR space carried out in two phases, with the
// rebuild waits, the progress steps, the map rewrite and the bad-sector
// remapping of new arrays.
#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "lvm_fixtures.h"
#include "md_fixtures.h"
#include "space_fixtures.h"
#include "testkit.h"
#include "vemo_lvm.h"
#include "vemo_raid.h"
#include "vemo_space_raid_task.h"
#include "vemo_space_task.h"

using namespace vemo::test;
using namespace md_fixtures;

namespace {

constexpr unsigned long long MiB = 1ull << 20;

SzList *List(const std::vector<std::string> &items)
{
    SzList *l = VLIBCSzListAlloc(0);
    for (const std::string &s : items) VLIBCSzListPush(&l, s.c_str());
    return l;
}

// Disks sda..sdd with images for their partitions 5 to 7.
void Disks()
{
    lvm_fixtures::InstallLvm();
    std::string partitions = "major minor  #blocks  name\n\n";
    for (const char *d : {"a", "b", "c", "d"}) {
        WriteImage(std::string("/dev/sd") + d, 1 * MiB);
        for (const char *p : {"5", "6", "7"}) {
            WriteImage(std::string("/dev/sd") + d + p, 64 * MiB);
            partitions += std::string("   8 0 65536 sd") + d + p + "\n";
        }
    }
    BindFileOver("/proc/partitions", partitions);
}

void Create(const char *md, int level, int raidDevs, const std::vector<std::string> &devs)
{
    SzList *l = List(devs);
    RAID_CREATE_INFO req{md, nullptr, level, 0, raidDevs, 0, l, 0};
    ASSERT_EQ(raid_create(&req), 0) << md;
    VLIBCSzListFree(l);
}

RAID_INFO *Info(const char *md)
{
    RAID_INFO *info = nullptr;
    if (raid_info_get(md, &info) != 1) return nullptr;
    raid_uuid_get(md, info->szUUID, sizeof info->szUUID);
    return info;
}

int RaidDisks(const char *md)
{
    RAID_INFO *info = Info(md);
    const int n = info ? info->raidDisks : -1;
    raid_info_free(info);
    return n;
}

// A VHR volume of the given redundancy over the arrays.
SPACE_INFO *Vhr(int redundancy, const std::vector<const char *> &mds)
{
    SPACE_INFO *s = space_fixtures::Space(SPACE_TYPE_VOLUME, SPACE_DEVICE_VHR, "/dev/vg1/lv", "/volume1");
    s->redundancy = redundancy;
    std::vector<RAID_INFO *> raids;
    for (const char *md : mds) raids.push_back(Info(md));
    s->pRaidList = space_fixtures::RaidList(raids);
    s->pVG = space_fixtures::Vg("/dev/vg1", "vg-uuid");
    return s;
}

// Groups {partition number, disks}, linked in order.
struct Groups {
    std::vector<SPACE_DISK_GROUP> nodes;
    explicit Groups(const std::vector<std::pair<int, std::vector<std::string>>> &spec) : nodes(spec.size())
    {
        for (size_t i = 0; i < spec.size(); ++i) {
            nodes[i].partNum = spec[i].first;
            nodes[i].pDisks = List(spec[i].second);
            nodes[i].next = i + 1 < spec.size() ? &nodes[i + 1] : nullptr;
        }
    }
    ~Groups()
    {
        for (SPACE_DISK_GROUP &g : nodes) VLIBCSzListFree(g.pDisks);
    }
    SPACE_DISK_GROUP *Head() { return nodes.data(); }
};

using Steps = std::vector<std::pair<int, std::string>>;
Steps g_steps;
std::function<void(int)> g_onStep;
void Record(SPACE_TASK_PROGRESS *p)
{
    std::string text;
    for (const std::string &s : space_fixtures::Items(p->pList)) text += (text.empty() ? "" : ",") + s;
    g_steps.emplace_back(p->step, text);
    if (g_onStep) g_onStep(p->step);
}

}  // namespace

TEST(SpaceRaidTask, NoActionReportsEmptyPhasesAndRewritesTheMap)
{
    InstallMdadmStandin();
    Disks();
    Create("/dev/md2", RAID_LEVEL_1, 2, {"/dev/sda5", "/dev/sdb5"});
    SPACE_INFO *space = Vhr(1, {"/dev/md2"});
    // One disk for partition 7 that has no array yet is too few for one.
    Groups groups({{7, {"/dev/sdc"}}});
    SPACE_TASK_CTX ctx{};
    ctx.pSpace = space;
    ctx.progress = Record;
    g_steps.clear();
    EXPECT_EQ(space_raid_task_run(&ctx, groups.Head()), 0);
    EXPECT_EQ(g_steps, (Steps{{4, ""}, {5, ""}}));
    EXPECT_TRUE(Exists("/tmp/space/space_mapping.xml"));
    EXPECT_EQ(RaidDisks("/dev/md2"), 2);

    EXPECT_EQ(space_raid_task_run(nullptr, groups.Head()), -1);
    EXPECT_EQ(space_raid_task_run(&ctx, nullptr), -1);
    SPACE_TASK_CTX noSpace{};
    EXPECT_EQ(space_raid_task_run(&noSpace, groups.Head()), -1);
    space_info_free(space);
}

TEST(SpaceRaidTask, OneDiskMirrorBecomesATwoDiskMirrorInTheFirstPhase)
{
    InstallMdadmStandin();
    Disks();
    Create("/dev/md2", RAID_LEVEL_1, 1, {"/dev/sda5"});
    SPACE_INFO *space = Vhr(1, {"/dev/md2"});
    Groups groups({{5, {"/dev/sdc"}}});
    SPACE_TASK_CTX ctx{};
    ctx.pSpace = space;
    ctx.progress = Record;
    g_steps.clear();
    SyslogCapture log;
    EXPECT_EQ(space_raid_task_run(&ctx, groups.Head()), 0) << log.Joined();
    EXPECT_EQ(g_steps, (Steps{{4, "/dev/md2"}, {5, ""}}));
    RAID_INFO *md2 = Info("/dev/md2");
    ASSERT_NE(md2, nullptr);
    // The new member is a mirror half, not a spare.
    EXPECT_EQ(md2->raidDisks, 2);
    EXPECT_EQ(raid_disk_count(md2->pDisks, RAID_DISK_IN_SYNC), 2);
    EXPECT_EQ(md2->status, RAID_STATUS_NORMAL);
    raid_info_free(md2);
    space_info_free(space);
}

TEST(SpaceRaidTask, MirrorMigratedToRaid5ThenGrownInTheSecondPhase)
{
    AddLoopDevices();
    InstallMdadmStandin(1);
    Disks();
    Create("/dev/md2", RAID_LEVEL_1, 1, {"/dev/sda5"});
    ASSERT_EQ(raid_rebuild_wait("/dev/md2", RAID_STATUS_NORMAL), 0);
    ASSERT_EQ(lvm_pv_create("/dev/md2"), 0);
    ASSERT_EQ(lvm_fixtures::Lvm("vgcreate vg1 /dev/md2"), 0);
    ASSERT_EQ(system("/sbin/lvcreate -l100%VG -n lv vg1 >/dev/null 2>&1"), 0);
    SPACE_INFO *space = Vhr(1, {"/dev/md2"});
    Groups groups({{5, {"/dev/sdc", "/dev/sdd"}}});
    SPACE_TASK_CTX ctx{};
    ctx.pSpace = space;
    ctx.progress = Record;
    g_steps.clear();
    SyslogCapture log;
    EXPECT_EQ(space_raid_task_run(&ctx, groups.Head()), 0) << log.Joined();
    // The migration reports its own steps first.
    ASSERT_GE(g_steps.size(), 2u);
    EXPECT_EQ((Steps{g_steps.end() - 2, g_steps.end()}), (Steps{{4, "/dev/md2"}, {5, "/dev/md2"}})) << log.Joined();
    RAID_INFO *md2 = Info("/dev/md2");
    ASSERT_NE(md2, nullptr);
    EXPECT_EQ(md2->level, RAID_LEVEL_5);
    EXPECT_EQ(md2->raidDisks, 3);
    raid_info_free(md2);
    space_info_free(space);
}

namespace {

// A degraded three-device mirror on partition 5 gets one disk back (it stays
// degraded) and a RAID 5 on partition 6 grows by the same disk. The
// runner's answer.
int RepairAndGrow(int redundancy)
{
    InstallMdadmStandin();
    Disks();
    Create("/dev/md2", RAID_LEVEL_1, 3, {"/dev/sda5"});
    Create("/dev/md3", RAID_LEVEL_5, 3, {"/dev/sda6", "/dev/sdb6", "/dev/sdc6"});
    SPACE_INFO *space = Vhr(redundancy, {"/dev/md2", "/dev/md3"});
    Groups groups({{5, {"/dev/sdd"}}, {6, {"/dev/sdd"}}});
    SPACE_TASK_CTX ctx{};
    ctx.pSpace = space;
    ctx.progress = Record;
    g_steps.clear();
    const int rc = space_raid_task_run(&ctx, groups.Head());
    space_info_free(space);
    return rc;
}

}  // namespace

TEST(SpaceRaidTask, DegradedEndOfTheFirstPhaseStopsASpaceOfRedundancyOne)
{
    EXPECT_EQ(RepairAndGrow(1), -1);
    EXPECT_EQ(g_steps, (Steps{{4, "/dev/md2"}}));
    EXPECT_EQ(RaidDisks("/dev/md3"), 3);  // no second phase
}

TEST(SpaceRaidTask, DegradedEndIsAcceptedForRedundancyTwo)
{
    EXPECT_EQ(RepairAndGrow(2), 0);
    EXPECT_EQ(g_steps, (Steps{{4, "/dev/md2"}, {5, "/dev/md3"}}));
    EXPECT_EQ(RaidDisks("/dev/md3"), 4);
    RAID_INFO *md2 = Info("/dev/md2");
    ASSERT_NE(md2, nullptr);
    EXPECT_EQ(raid_disk_count(md2->pDisks, RAID_DISK_IN_SYNC), 2);
    raid_info_free(md2);
}

namespace {

// A new RAID 1 over partition 7 of two new disks grows a volume on vg1;
// `atStep5` runs when step 5 is reported. The runner's answer.
int GrowByNewArray(const std::function<void(const std::string &)> &atStep5)
{
    AddLoopDevices();
    InstallMdadmStandin();
    Disks();
    Create("/dev/md2", RAID_LEVEL_1, 2, {"/dev/sda5", "/dev/sdb5"});
    if (lvm_pv_create("/dev/md2") != 0 || lvm_fixtures::Lvm("vgcreate vg1 /dev/md2") != 0 ||
        system("/sbin/lvcreate -l100%VG -n lv vg1 >/dev/null 2>&1") != 0)
        return -100;
    SPACE_INFO *space = Vhr(1, {"/dev/md2"});
    Groups groups({{7, {"/dev/sdc", "/dev/sdd"}}});
    SPACE_TASK_CTX ctx{};
    ctx.pSpace = space;
    ctx.progress = Record;
    g_steps.clear();
    g_onStep = [&](int step) {
        if (step == 5) atStep5(g_steps.back().second);
    };
    const int rc = space_raid_task_run(&ctx, groups.Head());
    g_onStep = nullptr;
    space_info_free(space);
    return rc;
}

}  // namespace

TEST(SpaceRaidTask, NewArrayIsRemappedWhileTheTaskRunsAndALastWaitFailureStillSucceeds)
{
    std::string made, remapDuring, pvs;
    // The new array has joined the VG when step 5 is reported; it then goes
    // away before the last wait: the task has done its part all the same.
    EXPECT_EQ(GrowByNewArray([&](const std::string &md) {
                  made = md;
                  const std::string num = md.substr(strlen("/dev/md"));
                  remapDuring = ReadFile("/sys/block/md" + num + "/md/auto_remap").value_or("");
                  pvs = lvm_fixtures::Capture("/sbin/lvm pvs --noheadings -o pv_name 2>/dev/null");
                  unlink("/tmp/space/space_mapping.xml");
                  EXPECT_EQ(raid_stop(md.c_str()), 0);
              }),
              0);
    ASSERT_EQ(made.rfind("/dev/md", 0), 0u) << made;
    EXPECT_NE(made, "/dev/md2");
    EXPECT_EQ(remapDuring, "1\n");
    EXPECT_NE(pvs.find(made), std::string::npos) << pvs;
    EXPECT_EQ(g_steps, (Steps{{4, ""}, {5, made}}));
    EXPECT_TRUE(Exists("/tmp/space/space_mapping.xml"));
}

TEST(SpaceRaidTask, RemappingIsSwitchedOffAgainAfterAFailure)
{
    std::string made;
    // The map cannot be rewritten: the task fails after the new array is
    // remapped.
    const int rc = GrowByNewArray([&](const std::string &md) {
        made = md;
        mkdir("/tmp/space", 0755);
        unlink("/tmp/space/space_mapping.xml");
        ASSERT_EQ(mkdir("/tmp/space/space_mapping.xml", 0755), 0) << strerror(errno);
        ASSERT_EQ(mkdir("/tmp/space/space_mapping.xml/keep", 0755), 0);
    });
    EXPECT_EQ(rc, -1);
    ASSERT_EQ(made.rfind("/dev/md", 0), 0u) << made;
    EXPECT_EQ(ReadFile("/sys/block/md" + made.substr(strlen("/dev/md")) + "/md/auto_remap").value_or(""), "0\n");
}

TEST(SpaceRaidTask, MigrationBuildsOnTheHalvesOfTheMirrorNotOnASpare)
{
    AddLoopDevices();
    InstallMdadmStandin();
    Disks();
    // A sound mirror with a spare, which the md driver lists first.
    Create("/dev/md2", RAID_LEVEL_1, 2, {"/dev/sda5", "/dev/sdb5"});
    ASSERT_EQ(raid_add("/dev/md2", "/dev/sdc5"), 0);
    {
        RAID_INFO *md2 = Info("/dev/md2");
        ASSERT_TRUE(md2 && md2->pDisks);
        ASSERT_EQ(md2->pDisks->state, RAID_DISK_SPARE) << md2->pDisks->szPath;
        raid_info_free(md2);
    }
    ASSERT_EQ(lvm_pv_create("/dev/md2"), 0);
    ASSERT_EQ(lvm_fixtures::Lvm("vgcreate vg1 /dev/md2"), 0);
    ASSERT_EQ(system("/sbin/lvcreate -l100%VG -n lv vg1 >/dev/null 2>&1"), 0);
    SPACE_INFO *space = Vhr(1, {"/dev/md2"});
    Groups groups({{5, {"/dev/sdd"}}});
    SPACE_TASK_CTX ctx{};
    ctx.pSpace = space;
    ctx.progress = Record;
    SyslogCapture log;
    EXPECT_EQ(space_raid_task_run(&ctx, groups.Head()), 0) << log.Joined();
    // Both halves carry on in the RAID 5 with the new disk; the spare,
    // which holds no data, is not one of its members.
    RAID_INFO *md2 = Info("/dev/md2");
    ASSERT_NE(md2, nullptr);
    EXPECT_EQ(md2->level, RAID_LEVEL_5);
    std::vector<std::string> members;
    for (const RAID_DISK *d = md2->pDisks; d; d = d->next) members.emplace_back(d->szPath);
    std::sort(members.begin(), members.end());
    EXPECT_EQ(members, (std::vector<std::string>{"/dev/sda5", "/dev/sdb5", "/dev/sdd5"})) << log.Joined();
    const std::string spare = ShellOutput(std::string(kDebianMdadm) + " -E /dev/sdc5 2>&1");
    EXPECT_EQ(spare.find("raid5"), std::string::npos) << spare;
    raid_info_free(md2);
    space_info_free(space);
}
