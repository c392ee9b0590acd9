// The snapshot-origin layer: its dmsetup runs (recorded by a fake), its row
// in the layer table, the switches over every volume, and an origin mapped
// by the device-mapper stand-in over a loop device.
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "md_fixtures.h"
#include "plant.h"
#include "testkit.h"
#include "vemo_raid.h"
#include "vemo_snapshot_origin.h"
#include "vemo_vspace.h"
#include "vemo_vspace_snapshot_origin.h"
#include "vlibc_error.h"
#include "vlibc_file.h"

using namespace vemo::test;

namespace {

// Status() answers "(none)" when this file is missing and an empty string when it exists with no
// lines, so a test can tell a file emptied by a deletion from one that was never written.
const char *kStatus = VSPACE_LAYER_STATUS_FILE;
// An image file at this path stands for the device beneath the origin. The fixture's space names
// it as path and device, so the expected dmsetup tables must name it too.
const char *kUnder = "/dev/vg1/volume_1";
// 100 MiB in sectors.
const char *kSectors = "204800";

// Both files must say yes: TheRowsChecks shows that either key alone gives an unsupported layer.
// Tests that go through space_snapshot_origin_create need this first, while those calling the
// SnapshotOrg_ functions directly do without it.
void AllowOrigins()
{
    WriteFile("/etc.defaults/vemoinfo.conf", "supportsnapshot=\"yes\"\n");
    WriteFile("/etc/vemoinfo.conf", "enable_snapshot_origin=\"yes\"\n");
}

// A fake dmsetup that records its runs with their standard input; `shell`
// may end a run early with its own status.
FakeTool FakeDmsetup(const std::string &shell = "")
{
    // The table reaches dmsetup on standard input and not in its arguments, so without read_stdin
    // the recorded calls could not show which table was sent.
    FakeToolOptions opt;
    opt.read_stdin = true;
    opt.shell = shell;
    // Installing again at the same path replaces the earlier fake, and the new one starts with an
    // empty record. Tests use this to swap in a failing dmsetup halfway through.
    return InstallFakeTool(SNAPSHOT_ORIGIN_DMSETUP, opt);
}

// Holds one volume space, /volume1, on a 100 MiB image with a single array. The record is a plain
// member that tests change directly, mostly szSnapOrgDevice, since the layer functions read and
// rewrite that field.
class SnapshotOrigin : public ::testing::Test {
protected:
    void SetUp() override
    {
        MakeDirs("/etc/space");
        // 100 MiB is 104857600 bytes, and divided by 512 that is the 204800 sectors of kSectors.
        // Change one and the other must follow.
        md_fixtures::WriteImage(kUnder, 100ull << 20);
        snprintf(space_.szPath, sizeof space_.szPath, "%s", kUnder);
        snprintf(space_.szDevice, sizeof space_.szDevice, "%s", kUnder);
        snprintf(space_.szReference, sizeof space_.szReference, "/volume1");
        space_.type = SPACE_TYPE_VOLUME;
        space_.deviceType = SPACE_DEVICE_RAID;
        RAID_INFO *raid = raid_info_alloc();
        // This UUID becomes the key of the space's line in the layer status file, as
        // CreateAndDeleteThroughTheLayerStack expects with uuid-md2="SPACE:...".
        snprintf(raid->szUUID, sizeof raid->szUUID, "uuid-md2");
        raid_list_push(&space_.pRaidList, raid);
    }
    // Only the array list is on the heap; space_ itself goes with the fixture.
    void TearDown() override { raid_list_free(space_.pRaidList); }
    std::string Status() const { return ReadFile(kStatus).value_or("(none)"); }

    SPACE_INFO space_{};
};

// Builds the one-line device-mapper table: start sector, length in sectors, target type and the
// device beneath. For kUnder it reads "0 204800 snapshot-origin /dev/vg1/volume_1" with a closing
// newline, which the comparison includes.
std::string Table(const std::string &device, const std::string &sectors = kSectors)
{
    return "0 " + sectors + " snapshot-origin " + device + "\n";
}

}  // namespace

// A reference has an origin only when it is /volume followed by a number from 1 up, with no
// leading zero and nothing behind it. So /volume12 gives vol12-origin, while /volume01 and
// /volume1/share give null.
TEST(SnapshotOriginNames, OnlyVolumeReferencesHaveAnOrigin)
{
    const struct {
        const char *reference;
        const char *name;  // nullptr: none
    } cases[] = {
        {"/volume1", "vol1-origin"}, {"/volume12", "vol12-origin"}, {"/volume0", nullptr},
        {"/volume01", nullptr},      {"/volume", nullptr},          {"/volume1/share", nullptr},
        {"/volume1x", nullptr},      {"/iscsi1", nullptr},          {"@storage_pool", nullptr},
    };
    for (const auto &c : cases) {
        char *name = snapshot_origin_name_get(c.reference);
        char *path = snapshot_origin_path_get(c.reference);
        if (c.name) {
            EXPECT_STREQ(name, c.name) << c.reference;
            // A null path is turned into an empty string first, because building a std::string
            // from null is undefined; the comparison then simply fails.
            EXPECT_EQ(std::string(path ? path : ""), std::string("/dev/mapper/") + c.name) << c.reference;
        } else {
            EXPECT_EQ(name, nullptr) << c.reference;
            EXPECT_EQ(path, nullptr) << c.reference;
        }
        free(name);
        // The path has its own release function while the name goes to free(). Both lines are also
        // reached with null, in the rows that have no origin.
        snapshot_origin_path_free(path);
    }
    EXPECT_EQ(snapshot_origin_name_get(nullptr), nullptr);
}

TEST_F(SnapshotOrigin, CreateFeedsTheTableOnStandardInput)
{
    FakeTool dm = FakeDmsetup();
    // The size is in 512-byte sectors and becomes the length field of the table. A device that
    // cannot be found answers 0, so 0 has to be read as failure and not as a size.
    EXPECT_EQ(snapshot_origin_dev_size_get(kUnder), 204800u);
    EXPECT_EQ(snapshot_origin_dev_size_get("/dev/missing"), 0u);

    char out[128] = "";
    ASSERT_EQ(snapshot_origin_dm_create(kUnder, "/volume1", out, sizeof out), 0);
    EXPECT_STREQ(out, "/dev/mapper/vol1-origin");
    std::vector<FakeToolCall> calls = dm.Calls();
    ASSERT_EQ(calls.size(), 1u);
    // Only the verb and the name are arguments. The device and its size appear in the input
    // checked next.
    EXPECT_EQ(calls[0].argv, (std::vector<std::string>{SNAPSHOT_ORIGIN_DMSETUP, "create", "vol1-origin"}));
    EXPECT_EQ(calls[0].input, Table(kUnder));

    // A reference that is no volume, and missing arguments, run nothing.
    SyslogCapture log;
    EXPECT_EQ(snapshot_origin_dm_create(kUnder, "/iscsi1", out, sizeof out), -1);
    EXPECT_EQ(snapshot_origin_dm_create(nullptr, "/volume1", out, sizeof out), -1);
    EXPECT_EQ(snapshot_origin_dm_create(kUnder, "/volume1", nullptr, 0), -1);
    // The count is still 1 from the first creation, which proves the three refused calls ended
    // before dmsetup was started.
    EXPECT_EQ(dm.Calls().size(), 1u);

    // dmsetup failing fails the creation and leaves the buffer alone.
    FakeTool failing = FakeDmsetup("exit 1");
    char kept[128] = "kept";
    EXPECT_EQ(snapshot_origin_dm_create(kUnder, "/volume2", kept, sizeof kept), -1);
    EXPECT_STREQ(kept, "kept");
    EXPECT_TRUE(log.Contains("Creating snapshot-origin of [/volume2] is failed"));
}

// Walks szSnapOrgDevice through its states: set, it suppresses a creation; naming another volume,
// it blocks a removal; cleared by a removal, it is filled again by a load. The steps share one
// record, so their order matters.
TEST_F(SnapshotOrigin, TheSpaceRecordDecidesWhatIsMadeAndRemoved)
{
    FakeTool dm = FakeDmsetup();
    // A space that already names its origin makes none.
    snprintf(space_.szSnapOrgDevice, sizeof space_.szSnapOrgDevice, "/dev/mapper/vol1-origin");
    char dev[VSPACE_DEVICE_SIZE] = "";
    // For Create and Load the first slot is the device beneath and the second the space. Delete
    // and UnLoad take the device to remove in the first slot, and Resize puts the space first.
    const VSPACE_LAYER_ARGS build{{const_cast<char *>(kUnder), &space_, nullptr}};
    EXPECT_EQ(SnapshotOrg_Create(&build, dev), 0);
    EXPECT_STREQ(dev, "/dev/mapper/vol1-origin");
    EXPECT_TRUE(dm.Calls().empty());

    // A record naming another volume's origin removes nothing.
    snprintf(space_.szSnapOrgDevice, sizeof space_.szSnapOrgDevice, "/dev/mapper/vol2-origin");
    // The first slot points into the record itself, not at a copy. The same arguments therefore
    // mean vol2-origin here and vol1-origin once the field is rewritten below.
    const VSPACE_LAYER_ARGS remove{{space_.szSnapOrgDevice, &space_, nullptr}};
    EXPECT_EQ(SnapshotOrg_Delete(&remove), -1);
    // The lower function makes the same check on its own: /volume1 leads to vol1-origin, which is
    // not the device passed in.
    EXPECT_EQ(snapshot_origin_dm_remove("/volume1", "/dev/mapper/vol2-origin"), -1);
    EXPECT_STREQ(space_.szSnapOrgDevice, "/dev/mapper/vol2-origin");
    EXPECT_TRUE(dm.Calls().empty());

    // Its own origin goes, and the record forgets it.
    snprintf(space_.szSnapOrgDevice, sizeof space_.szSnapOrgDevice, "/dev/mapper/vol1-origin");
    EXPECT_EQ(SnapshotOrg_UnLoad(&remove), 0);
    EXPECT_STREQ(space_.szSnapOrgDevice, "");
    EXPECT_EQ(dm.CommandLines(), (std::vector<std::string>{"remove vol1-origin"}));

    // Loading it again makes it on the device beneath and names it.
    dm.Clear();
    // The unload above emptied the record, so this is not the case of a space that already names
    // its origin, and dmsetup has to run.
    EXPECT_EQ(SnapshotOrg_Load(&build, dev), 0);
    EXPECT_STREQ(space_.szSnapOrgDevice, "/dev/mapper/vol1-origin");
    EXPECT_EQ(dm.CommandLines(), (std::vector<std::string>{"create vol1-origin"}));

    // A record without the name still takes down the device the stack names.
    dm.Clear();
    space_.szSnapOrgDevice[0] = '\0';
    // The name comes from a literal here because the record was just emptied; the arguments in
    // "remove" would now point at an empty string.
    const VSPACE_LAYER_ARGS byStack{{const_cast<char *>("/dev/mapper/vol1-origin"), &space_, nullptr}};
    EXPECT_EQ(SnapshotOrg_Delete(&byStack), 0);
    EXPECT_EQ(dm.CommandLines(), (std::vector<std::string>{"remove vol1-origin"}));
    EXPECT_STREQ(space_.szSnapOrgDevice, "");

    // A failing removal keeps the name.
    FakeTool failing = FakeDmsetup("exit 1");
    snprintf(space_.szSnapOrgDevice, sizeof space_.szSnapOrgDevice, "/dev/mapper/vol1-origin");
    EXPECT_EQ(SnapshotOrg_UnLoad(&remove), -1);
    EXPECT_STREQ(space_.szSnapOrgDevice, "/dev/mapper/vol1-origin");
}

// Growing a volume must also lengthen the origin above it. The resize measures the device anew and
// sends the new length through dmsetup in three steps, ending at the first one that fails.
TEST_F(SnapshotOrigin, ResizeReloadsSuspendsAndResumesInOrder)
{
    FakeTool dm = FakeDmsetup();
    // The image grows from 100 to 200 MiB, so the reloaded table must carry 409600 sectors instead
    // of 204800.
    md_fixtures::WriteImage("/dev/vg1/volume_1", 200ull << 20);
    const VSPACE_LAYER_ARGS args{{&space_, const_cast<char *>(kUnder), nullptr}};
    // Nothing to do while the space names no origin.
    EXPECT_EQ(SnapshotOrg_Resize(&args), 0);
    EXPECT_TRUE(dm.Calls().empty());

    snprintf(space_.szSnapOrgDevice, sizeof space_.szSnapOrgDevice, "/dev/mapper/vol1-origin");
    ASSERT_EQ(SnapshotOrg_Resize(&args), 0);
    std::vector<FakeToolCall> calls = dm.Calls();
    // The order matters to device-mapper: reload only puts the new table in the inactive slot, and
    // resume makes it live after suspend has held back I/O.
    EXPECT_EQ(dm.CommandLines(),
              (std::vector<std::string>{"reload vol1-origin", "suspend vol1-origin", "resume vol1-origin"}));
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].input, Table(kUnder, "409600"));
    // Only the reload is given a table; suspend gets empty input.
    EXPECT_EQ(calls[1].input, "");

    // The first failing step ends the resize and is logged.
    SyslogCapture log;
    // The test is true for suspend alone. For reload it is false and the run ends normally, so the
    // failure falls on the second step and no resume may follow.
    FakeTool failing = FakeDmsetup("[ \"$1\" = suspend ] && exit 1");
    EXPECT_EQ(SnapshotOrg_Resize(&args), -1);
    EXPECT_EQ(failing.CommandLines(), (std::vector<std::string>{"reload vol1-origin", "suspend vol1-origin"}));
    EXPECT_TRUE(log.Contains("Update size of snapshot-origin of /volume1 fail"));
    EXPECT_TRUE(log.Contains(" in executing: " SNAPSHOT_ORIGIN_DMSETUP " suspend vol1-origin"));
    EXPECT_TRUE(log.Contains("failed to update size on /dev/vg1/volume_1"));

    // A volume path that names no origin cannot be resized.
    snprintf(space_.szReference, sizeof space_.szReference, "/iscsi1");
    // The origin's name is derived from szReference. szSnapOrgDevice still holds vol1-origin at
    // this point, yet the resize fails because /iscsi1 gives no name.
    EXPECT_EQ(snapshot_origin_dm_resize(&space_, kUnder), -1);
    EXPECT_TRUE(log.Contains("Can't parse Volume /iscsi1"));
}

// Origins left in /dev/mapper are removed at the first use, and a marker file then keeps later
// calls from repeating it.
TEST_F(SnapshotOrigin, FirstUseRemovesLeftOriginsOnce)
{
    WriteFile("/dev/mapper/vol1-origin", "");
    WriteFile("/dev/mapper/vol7-origin", "");
    // This name does not have the form of an origin, so no removal of it may appear in the
    // commands below.
    WriteFile("/dev/mapper/vg1-volume_1", "");
    FakeTool failing = FakeDmsetup("exit 1");
    // A failed clean-up is tried again next time.
    EXPECT_EQ(SnapshotOrg_Init(SPACE_TYPE_VOLUME), 0);
    // Init answers 0 even though the removals failed. The missing marker is the only trace of the
    // failure and is what makes the next call try again.
    EXPECT_FALSE(Exists(SNAPSHOT_ORIGIN_INIT_MARKER));

    FakeTool dm = FakeDmsetup();
    // A storage pool does not start the clean-up although the marker is still missing; the iSCSI
    // LUN in the next call does.
    EXPECT_EQ(SnapshotOrg_Init(SPACE_TYPE_STORAGE_POOL), 0);
    EXPECT_TRUE(dm.Calls().empty());
    EXPECT_EQ(SnapshotOrg_Init(SPACE_TYPE_ISCSI_LUN), 0);
    EXPECT_EQ(dm.CommandLines(), (std::vector<std::string>{"remove vol1-origin", "remove vol7-origin"}));
    EXPECT_TRUE(Exists(SNAPSHOT_ORIGIN_INIT_MARKER));
    EXPECT_EQ(snapshot_origin_module_init(), 0);
    // Still the two removals from before: the marker alone stops the third call, whatever lies in
    // /dev/mapper.
    EXPECT_EQ(dm.Calls().size(), 2u);
}

// For each kind of planted marker, the clean-up must still run, a proper marker must take the
// plant's place, and the file named to the plant must keep its content.
TEST_F(SnapshotOrigin, AMarkerOthersPlantedIsNoMarker)
{
    WriteFile("/dev/mapper/vol1-origin", "");
    for (const Plant &plant : Plants()) {
        SCOPED_TRACE(plant.what);
        // The round before left a valid marker, which would stop the clean-up of this one.
        RemoveTree(SNAPSHOT_ORIGIN_INIT_MARKER);
        WriteFile("/tmp/victim", "root:secret\n", 0644);
        ASSERT_TRUE(plant.make(SNAPSHOT_ORIGIN_INIT_MARKER, "/tmp/victim", ""));
        FakeTool dm = FakeDmsetup();
        EXPECT_EQ(snapshot_origin_module_init(), 0);
        EXPECT_EQ(dm.CommandLines(), std::vector<std::string>{"remove vol1-origin"});
        struct stat st;
        // lstat looks at the path itself, so a symbolic link would fail the regular-file check. A
        // link count of 1 rules out a hard link to the victim file.
        ASSERT_EQ(lstat(SNAPSHOT_ORIGIN_INIT_MARKER, &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_uid == 0 && st.st_nlink == 1);
        EXPECT_EQ(ReadFile("/tmp/victim").value_or(""), "root:secret\n");
    }
}

TEST_F(SnapshotOrigin, TheRowsChecks)
{
    const VSPACE_LAYER_IMPL *row = virtual_space_impl_find(VSPACE_LAYER_SNAPSHOT_ORG);
    ASSERT_NE(row, nullptr);
    // Change and Extra are null for this layer, so code that walks the table has to test these
    // pointers before calling them.
    EXPECT_EQ(row->Change, nullptr);
    EXPECT_EQ(row->Extra, nullptr);
    int alive = 0;
    // The return value only says that the question was answered; the answer is in the second
    // argument. It starts at 0 so that the 1 must come from the call.
    EXPECT_EQ(row->IsAlive(nullptr, &alive), 0);
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(row->ConfGet(), nullptr);
    // The layer fits volumes only. A LUN is refused here even though SnapshotOrg_Init accepts its
    // type for the clean-up.
    for (int type : {SPACE_TYPE_VOLUME, SPACE_TYPE_ISCSI_LUN, SPACE_TYPE_STORAGE_POOL, SPACE_TYPE_SSD_CACHE}) {
        const VSPACE_LAYER_CANDO req{type, nullptr, VSPACE_ACTION_CREATE, 1};
        EXPECT_EQ(row->CanDo(&req), type == SPACE_TYPE_VOLUME ? 1 : 0) << type;
    }
    EXPECT_EQ(row->CanDo(nullptr), 0);

    const struct {
        const char *defaults, *settings;
        int answer;
    } support[] = {
        {"supportsnapshot=\"YES\"\n", "enable_snapshot_origin=\"Yes\"\n", 1},
        {"supportsnapshot=\"yes\"\n", "enable_snapshot_origin=\"no\"\n", 0},
        {"supportsnapshot=\"yes\"\n", "", 0},
        {"", "enable_snapshot_origin=\"yes\"\n", 0},
    };
    for (const auto &s : support) {
        WriteFile("/etc.defaults/vemoinfo.conf", s.defaults);
        WriteFile("/etc/vemoinfo.conf", s.settings);
        EXPECT_EQ(row->IsSupport(), s.answer) << s.defaults << s.settings;
    }

    FakeTool dm = FakeDmsetup();
    char dev[VSPACE_DEVICE_SIZE] = "";
    const VSPACE_LAYER_ARGS noUnder{{nullptr, &space_, nullptr}};
    // The error state is cleared first, so the code read below can only come from this Create.
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(row->Create(&noUnder, dev), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    EXPECT_EQ(row->Load(nullptr, dev), -1);
    EXPECT_EQ(row->Delete(nullptr), -1);
    // Resize takes the space in the first slot, so the null in the second one means that the
    // device beneath is missing.
    const VSPACE_LAYER_ARGS noDevice{{&space_, nullptr, nullptr}};
    EXPECT_EQ(row->Resize(&noDevice), -1);
    EXPECT_TRUE(dm.Calls().empty());
}

TEST_F(SnapshotOrigin, CreateAndDeleteThroughTheLayerStack)
{
    AllowOrigins();
    FakeTool dm = FakeDmsetup();
    ASSERT_EQ(space_snapshot_origin_create(&space_), 0);
    // The line is keyed by the array's UUID and lists the layers from the bottom up, then the
    // reference. Creating an origin thus also records the plain space beneath it.
    EXPECT_EQ(Status(),
              "uuid-md2=\"SPACE:/dev/vg1/volume_1,SNAPSHOT_ORG:/dev/mapper/vol1-origin,REFERENCE:/volume1\"\n");
    EXPECT_STREQ(space_.szSnapOrgDevice, "/dev/mapper/vol1-origin");
    EXPECT_STREQ(space_.szTopDevice, "/dev/mapper/vol1-origin");

    // Once there, a second one is refused before dmsetup runs.
    SyslogCapture log;
    EXPECT_EQ(space_snapshot_origin_create(&space_), -1);
    EXPECT_TRUE(log.Contains("failed to create snapshot-origin on [/volume1]"));
    EXPECT_EQ(dm.CommandLines(), (std::vector<std::string>{"create vol1-origin"}));

    ASSERT_EQ(space_snapshot_origin_delete(&space_), 0);
    // An empty string and not "(none)": the file stays, and only the space's line is gone.
    EXPECT_EQ(Status(), "");
    EXPECT_STREQ(space_.szSnapOrgDevice, "");
    EXPECT_EQ(dm.CommandLines(), (std::vector<std::string>{"create vol1-origin", "remove vol1-origin"}));
    EXPECT_EQ(space_snapshot_origin_delete(&space_), -1);
    EXPECT_TRUE(log.Contains("failed to delete snapshot_origin on [/volume1]"));

    // Switched off on the box: refused.
    WriteFile("/etc/vemoinfo.conf", "enable_snapshot_origin=\"no\"\n");
    // Without this reset, an error left by the refused calls above could be mistaken for the one
    // expected here.
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(space_snapshot_origin_create(&space_), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0xD100);
}

TEST(SnapshotOriginSwitches, EnableKeepsYesUnlessEveryVolumeFails)
{
    using namespace md_fixtures;
    MakeDirs("/etc/space");
    WriteFile("/etc.defaults/vemoinfo.conf", "supportsnapshot=\"yes\"\ninternalportcfg=\"0xff\"\n");
    // Makes /dev/md2 and /dev/md3 as one-disk arrays on sda5 and sda6 (the number plus 3). The
    // truncate gives each a size of 1 MiB for the origin's table.
    for (int md : {2, 3}) {
        Array a;
        a.num = md;
        a.level = "raid1";
        a.raidDisks = 1;
        a.members = {{"sda" + std::to_string(md + 3), "in_sync", "0"}};
        WriteArray(a);
        ASSERT_EQ(truncate(("/dev/md" + std::to_string(md)).c_str(), 1 << 20), 0);
    }
    // The volume number is one below the array number: md2 carries /volume1 with vol1-origin, and
    // md3 carries /volume2 with vol2-origin.
    auto space = [](int md) {
        const std::string dev = "/dev/md" + std::to_string(md), vol = "/volume" + std::to_string(md - 1);
        return "<space path=\"" + dev + "\" reference=\"" + vol + "\" >\n<device>\n<raid path=\"" + dev +
               "\" uuid=\"uuid-md" + std::to_string(md) +
               "\" level=\"raid1\" version=\"1.2\">\n</raid>\n</device>\n<reference>\n<volume path=\"" + vol +
               "\" dev_path=\"" + dev + "\">\n</volume>\n</reference>\n</space>\n";
    };
    WriteFile("/tmp/space/space_mapping.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<spaces>\n" + space(2) + space(3) + "</spaces>\n");

    // With only vol2-origin failing, enabling still succeeds, keeps yes and leaves one line. With
    // every create failing it answers -1 and the setting becomes no. With none failing both
    // volumes get a line.
    const struct {
        const char *shell;
        int result;
        const char *setting;
        size_t lines;  // of the layer status file
    } cases[] = {
        {"[ \"$2\" = vol2-origin ] && exit 1", 0, "yes", 1},
        {"[ \"$1\" = create ] && exit 1", -1, "no", 0},
        {"", 0, "yes", 2},
    };
    for (const auto &c : cases) {
        // Starts each round without recorded layers, since a volume whose origin is already
        // recorded would be refused.
        unlink(kStatus);
        FakeTool dm = FakeDmsetup(c.shell);
        EXPECT_EQ(space_snapshot_origin_enable(), c.result) << c.shell;
        char value[8] = "";
        VLIBCFileGetKeyValue("/etc/vemoinfo.conf", "enable_snapshot_origin", value, sizeof value, 0);
        EXPECT_STREQ(value, c.setting) << c.shell;
        const std::string status = ReadFile(kStatus).value_or("");
        EXPECT_EQ(static_cast<size_t>(std::count(status.begin(), status.end(), '\n')), c.lines) << c.shell;
    }
    EXPECT_NE(ReadFile(kStatus).value_or("").find("uuid-md3=\"SPACE:/dev/md3,SNAPSHOT_ORG:/dev/mapper/vol2-origin,"),
              std::string::npos);

    // Disabling takes every origin off and leaves the setting.
    FakeTool dm = FakeDmsetup();
    EXPECT_EQ(space_snapshot_origin_disable(), 0);
    EXPECT_EQ(dm.CommandLines(), (std::vector<std::string>{"remove vol1-origin", "remove vol2-origin"}));
    EXPECT_EQ(ReadFile(kStatus).value_or(""), "");
    // The yes was left by the last enabling round; disabling removes the origins but does not
    // touch the key.
    EXPECT_EQ(VLIBCFileCheckKeyValue("/etc/vemoinfo.conf", "enable_snapshot_origin", "yes", 0), 1);
}

TEST(SnapshotOriginStandin, TheOriginIsABlockNodeOverTheVolume)
{
    AddLoopDevices();
    InstallStandin("dm", SNAPSHOT_ORIGIN_DMSETUP);
    MakeDirs("/etc/space");
    // 8 MiB is 16384 sectors, the length expected below both from the node and in the table.
    md_fixtures::WriteImage("/tmp/volume1.img", 8ull << 20);
    LoopDevice loop("/tmp/volume1.img");
    ASSERT_TRUE(loop.Ok());
    AllowOrigins();

    SPACE_INFO *space = static_cast<SPACE_INFO *>(calloc(1, sizeof(SPACE_INFO)));
    snprintf(space->szPath, sizeof space->szPath, "%s", loop.Path().c_str());
    snprintf(space->szReference, sizeof space->szReference, "/volume1");
    space->type = SPACE_TYPE_VOLUME;
    RAID_INFO *raid = raid_info_alloc();
    snprintf(raid->szUUID, sizeof raid->szUUID, "uuid-md2");
    raid_list_push(&space->pRaidList, raid);
    SPACE_INFO *lun = static_cast<SPACE_INFO *>(calloc(1, sizeof(SPACE_INFO)));
    // The LUN shares the volume's reference on purpose, so that only its type can keep the fill
    // from giving it the same origin.
    snprintf(lun->szReference, sizeof lun->szReference, "/volume1");
    lun->type = SPACE_TYPE_ISCSI_LUN;
    space->next = lun;

    ASSERT_EQ(space_snapshot_origin_create(space), 0);
    struct stat st;
    ASSERT_EQ(stat("/dev/mapper/vol1-origin", &st), 0);
    EXPECT_TRUE(S_ISBLK(st.st_mode));
    EXPECT_EQ(snapshot_origin_dev_size_get("/dev/mapper/vol1-origin"), 16384u);
    EXPECT_EQ(ShellOutput(std::string(SNAPSHOT_ORIGIN_DMSETUP) + " table vol1-origin"),
              "0 16384 snapshot-origin " + loop.Path() + "\n");

    // The fill finds the block node, for volumes only.
    space->szSnapOrgDevice[0] = '\0';
    EXPECT_EQ(space_snapshot_origin_fill(space), 0);
    EXPECT_STREQ(space->szSnapOrgDevice, "/dev/mapper/vol1-origin");
    EXPECT_STREQ(lun->szSnapOrgDevice, "");
    EXPECT_EQ(space_snapshot_origin_fill(nullptr), -1);

    ASSERT_EQ(space_snapshot_origin_delete(space), 0);
    EXPECT_FALSE(Exists("/dev/mapper/vol1-origin"));
    // A regular file at the origin's path is no origin.
    WriteFile("/dev/mapper/vol1-origin", "");
    EXPECT_EQ(space_snapshot_origin_fill(space), 0);
    // The fill checks the kind of node and not just that the path exists, so the field stays empty
    // for a regular file.
    EXPECT_STREQ(space->szSnapOrgDevice, "");
    raid_list_free(space->pRaidList);
    space->pRaidList = nullptr;
    // The LUN is released by hand, and the link to it is cleared before the volume's record goes.
    free(lun);
    space->next = nullptr;
    free(space);
}
