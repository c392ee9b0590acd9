// The HA library's space calls and the HA replication layer, without the
// library and with a fake one built here (g++) at the library's real path.
#include <stdio.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ha_fake.h"
#include "testkit.h"
#include "vemo_ha.h"
#include "vemo_raid.h"
#include "vemo_vspace.h"
#include "vemo_vspace_ha.h"
#include "vlibc_error.h"

using namespace vemo::test;
using namespace ha_fake;

namespace {

// The tests expect one line per space in this file, keyed by the UUID of its RAID and listing the
// layers from the space's own device up to the reference.
const char *kStatus = VSPACE_LAYER_STATUS_FILE;

int Nice()
{
    // getpriority returns the nice value itself, and -1 is a legal one. Only an errno cleared
    // beforehand can tell it from an error.
    errno = 0;
    return getpriority(PRIO_PROCESS, 0);
}
// Called through syscall because glibc has no wrapper for it. The arguments 1 and 0 select a
// single process and, within that, the caller itself.
int IoPrio() { return static_cast<int>(syscall(SYS_ioprio_get, 1, 0)); }

// The priorities as the fake notes them.
std::string Prio(int nice, int io) { return std::to_string(nice) + " " + std::to_string(io); }

// Holds a volume on one RAID for the layer tests. googletest builds a new fixture object for each
// test, so changes made to space_ by one test do not reach the next.
class HaLayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        MakeDirs("/etc/space");
        snprintf(space_.szPath, sizeof space_.szPath, "/dev/vg1/volume_1");
        snprintf(space_.szDevice, sizeof space_.szDevice, "/dev/vg1/volume_1");
        snprintf(space_.szReference, sizeof space_.szReference, "/volume1");
        space_.type = SPACE_TYPE_VOLUME;
        space_.deviceType = SPACE_DEVICE_RAID;
        RAID_INFO *raid = raid_info_alloc();
        // This UUID becomes the key of the status line, so the expected "uuid-md2=" texts depend
        // on it.
        snprintf(raid->szUUID, sizeof raid->szUUID, "uuid-md2");
        raid_list_push(&space_.pRaidList, raid);
    }
    // SetUp put the RAID on the list of space_, so it is released through that list and must not
    // be freed separately.
    void TearDown() override { raid_list_free(space_.pRaidList); }
    // The "(none)" text keeps a file that does not exist apart from an empty one. Deleting the
    // last layer leaves an empty file, and the tests rely on that difference.
    std::string Status() const { return ReadFile(kStatus).value_or("(none)"); }

    SPACE_INFO space_{};
};

}  // namespace

TEST(HaSpaceCalls, WithoutTheLibraryEveryCallFailsAtTheCallersPriority)
{
    // HA runs, but its library is not installed; then HA does not run.
    for (bool running : {true, false}) {
        // Start both rounds without the marker file, so that the first round depends on what RunHa
        // sets up and the second on support_ha="no".
        unlink(VEMO_HA_NOT_RUNNING_FILE);
        if (running) RunHa();
        else WriteFile("/etc.defaults/vemoinfo.conf", "support_ha=\"no\"\n");
        // The calls tell their caller by its process name. The kernel keeps 15 characters of it,
        // so this one becomes "storagehandler.".
        ASSERT_EQ(prctl(PR_SET_NAME, "storagehandler.cgi"), 0);
        // A nice value other than the usual 0 makes a wrong restore visible: a call that simply
        // reset the priority to 0 would fail the check for 3.
        ASSERT_EQ(setpriority(PRIO_PROCESS, 0, 3), 0);
        const int io = IoPrio();
        SPACE_INFO space{};
        // The text must survive, which shows that a failed name look-up leaves the caller's buffer
        // alone.
        char buf[128] = "unchanged";
        EXPECT_EQ(ha_drbd_name_get("/dev/md2", buf, sizeof buf), -1);
        EXPECT_EQ(ha_space_create(&space, "/dev/md2"), -1);
        EXPECT_EQ(ha_space_delete(&space), -1);
        EXPECT_EQ(ha_space_expand_resize(&space, "/dev/md2"), -1);
        EXPECT_STREQ(buf, "unchanged");
        EXPECT_EQ(Nice(), 3) << running;
        EXPECT_EQ(IoPrio(), io) << running;
    }
}

// The fake notes the priorities it runs at, so the events show the raise during the call, and the
// checks after the calls show that it was undone.
TEST(HaSpaceCalls, AStorageHandlerCallsRaisedAndGetsItsPrioritiesBack)
{
    RunHa();
    BuildFakeLibrary();
    ASSERT_EQ(setpriority(PRIO_PROCESS, 0, 4), 0);
    const int io = IoPrio();
    SPACE_INFO space{};
    snprintf(space.szPath, sizeof space.szPath, "/dev/vg1/volume_2");
    // Three different values, positive and negative, show that the wrappers pass the library's
    // answer on without turning it into 0 or -1.
    WriteFile("/tmp/ha.answers", "create=7\ndelete=-3\nresize=2\n");

    struct Caller {
        const char *name;
        // Only the handler is raised. The tool runs at the nice value 4 set above and at the I/O
        // priority it already had.
        std::string prio;  // what the library ran at
    } callers[] = {
        {"volumehandler.cgi", Prio(VEMO_HA_RAISED_NICE, VEMO_HA_RAISED_IOPRIO)},
        {"vspace_tool", Prio(4, io)},
    };
    for (const Caller &c : callers) {
        unlink("/tmp/ha.events");
        // Cut to 15 characters, the handler's name is seen as "volumehandler.c", while
        // "vspace_tool" fits whole. A comparison with the full handler name would not match.
        ASSERT_EQ(prctl(PR_SET_NAME, c.name), 0);
        char buf[128] = "";
        EXPECT_EQ(ha_drbd_name_get("/dev/vg1/volume_2", buf, sizeof buf), 0);
        EXPECT_STREQ(buf, "/dev/drbd3");
        // The library's answers come back as they are.
        EXPECT_EQ(ha_space_create(&space, "/dev/vg1/volume_2"), 7);
        EXPECT_EQ(ha_space_delete(&space), -3);
        EXPECT_EQ(ha_space_expand_resize(&space, "/dev/vg1/volume_2"), 2);
        // A "-" stands where a call passes no second device. The order matters too: the events
        // must come in the order of the four calls, with none added.
        EXPECT_EQ(Events(), (std::vector<std::string>{
                                "name /dev/vg1/volume_2 - " + c.prio,
                                "create /dev/vg1/volume_2 /dev/vg1/volume_2 " + c.prio,
                                "delete /dev/vg1/volume_2 - " + c.prio,
                                "resize /dev/vg1/volume_2 /dev/vg1/volume_2 " + c.prio,
                            }))
            << c.name;
        EXPECT_EQ(Nice(), 4) << c.name;
        EXPECT_EQ(IoPrio(), io) << c.name;
    }
}

// Follows one layer through its life: create, unload, load and delete. Only create and delete
// change the replication; unload and load leave it running.
TEST_F(HaLayer, CreateRecordsTheDrbdDeviceAndUnloadKeepsReplication)
{
    RunHa();
    BuildFakeLibrary();
    char top[128] = "";
    ASSERT_EQ(virtual_space_create(&space_, VSPACE_LAYER_HA, nullptr, top, sizeof top), 0);
    EXPECT_STREQ(top, "/dev/drbd3");
    EXPECT_EQ(Status(), "uuid-md2=\"SPACE:/dev/vg1/volume_1,HA:/dev/drbd3,REFERENCE:/volume1\"\n");
    EXPECT_STREQ(space_.szTopDevice, "/dev/drbd3");
    std::vector<std::string> ev = Events();
    ASSERT_EQ(ev.size(), 2u);
    // rfind with position 0 tests for a prefix. The priorities at the end of an event are left
    // out, as they depend on the process that runs the test. The device is created first and its
    // name is asked afterwards.
    EXPECT_EQ(ev[0].rfind("create /dev/vg1/volume_1 /dev/vg1/volume_1 ", 0), 0u) << ev[0];
    EXPECT_EQ(ev[1].rfind("name /dev/vg1/volume_1 ", 0), 0u) << ev[1];

    // Unloading asks nothing of the library; loading only asks the name.
    unlink("/tmp/ha.events");
    // The argument slots go by position: the device comes first and the space second, here the
    // layer's own device for unloading and the one beneath it for loading. The slots hold
    // non-const pointers, hence the casts.
    const VSPACE_LAYER_ARGS unload{{const_cast<char *>("/dev/drbd3"), &space_, nullptr}};
    EXPECT_EQ(HA_UnLoad(&unload), 0);
    EXPECT_FALSE(Exists("/tmp/ha.events"));
    char dev[VSPACE_DEVICE_SIZE] = "";
    const VSPACE_LAYER_ARGS load{{const_cast<char *>("/dev/vg1/volume_1"), &space_, nullptr}};
    EXPECT_EQ(HA_Load(&load, dev), 0);
    EXPECT_STREQ(dev, "/dev/drbd3");
    ev = Events();
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].rfind("name ", 0), 0u);

    // Deleting the layer ends the replication and the space's line.
    unlink("/tmp/ha.events");
    ASSERT_EQ(virtual_space_delete(&space_, VSPACE_LAYER_HA, top, sizeof top), 0);
    // With the layer gone, the top device falls back to the volume's own device, because no other
    // layer lies above it.
    EXPECT_STREQ(top, "/dev/vg1/volume_1");
    EXPECT_EQ(Status(), "");
    ev = Events();
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].rfind("delete /dev/vg1/volume_1 ", 0), 0u);
}

TEST_F(HaLayer, LibraryFailuresFailTheSlots)
{
    RunHa();
    BuildFakeLibrary();
    SyslogCapture log;
    char top[128] = "";
    struct Case {
        const char *answers;
        const char *logged;
    } creates[] = {
        {"create=-1\n", "failed to create drbd /dev/vg1/volume_1"},
        {"name=-2\n", "failed to get drbd dev name for /dev/vg1/volume_1"},
    };
    for (const Case &c : creates) {
        WriteFile("/tmp/ha.answers", c.answers);
        EXPECT_EQ(virtual_space_create(&space_, VSPACE_LAYER_HA, nullptr, top, sizeof top), -1) << c.answers;
        EXPECT_TRUE(log.Contains(c.logged)) << c.answers;
        EXPECT_FALSE(Exists(kStatus)) << c.answers;
    }

    // Any answer but 0 fails a removal, positive ones too; the layer stays.
    WriteFile("/tmp/ha.answers", "");
    ASSERT_EQ(virtual_space_create(&space_, VSPACE_LAYER_HA, nullptr, top, sizeof top), 0);
    const std::string recorded = Status();
    WriteFile("/tmp/ha.answers", "delete=1\n");
    // The wrapper would hand the 1 on as it is, but the layer turns it into -1 and keeps its
    // status line, so the removal can be tried again.
    EXPECT_EQ(virtual_space_delete(&space_, VSPACE_LAYER_HA, top, sizeof top), -1);
    EXPECT_TRUE(log.Contains("failed to remove drbd /dev/vg1/volume_1"));
    EXPECT_EQ(Status(), recorded);

    WriteFile("/tmp/ha.answers", "resize=-1\n");
    // Resizing takes its slots the other way round: the space comes first and the device second.
    const VSPACE_LAYER_ARGS resize{{&space_, const_cast<char *>("/dev/vg1/volume_1"), nullptr}};
    EXPECT_EQ(HA_Resize(&resize), -1);
    EXPECT_TRUE(log.Contains("failed to update size on /dev/vg1/volume_1"));
    WriteFile("/tmp/ha.answers", "");
    EXPECT_EQ(HA_Resize(&resize), 0);
}

TEST_F(HaLayer, TheRowsAnswersAndArgumentChecks)
{
    const VSPACE_LAYER_IMPL *row = virtual_space_impl_find(VSPACE_LAYER_HA);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->szName, "HA");
    // The HA layer has no function in these two slots, so a caller that walks the rows must test
    // them for null before calling.
    EXPECT_EQ(row->Change, nullptr);
    EXPECT_EQ(row->Extra, nullptr);
    int alive = 5;
    EXPECT_EQ(row->IsAlive(nullptr, &alive), -1);
    EXPECT_EQ(row->Init(SPACE_TYPE_VOLUME), 0);
    // Unloading succeeds even without arguments because it has nothing to do, unlike Create and
    // Load below, which reject them.
    EXPECT_EQ(row->UnLoad(nullptr), 0);
    EXPECT_EQ(row->ConfGet(), nullptr);
    EXPECT_EQ(row->ConfSearch(nullptr, nullptr), 0);

    const struct {
        int type;
        int answer;
    } types[] = {{SPACE_TYPE_VOLUME, 1},
                 {SPACE_TYPE_ISCSI_LUN, 1},
                 {SPACE_TYPE_STORAGE_POOL, 0},
                 {SPACE_TYPE_SSD_CACHE, 0},
                 {SPACE_TYPE_UNUSED, 0}};
    for (const auto &t : types) {
        // The answer depends on the type here: volumes and iSCSI LUNs can take the layer, while
        // pools, SSD caches and unused spaces cannot.
        const VSPACE_LAYER_CANDO req{t.type, nullptr, VSPACE_ACTION_CREATE, 1};
        EXPECT_EQ(row->CanDo(&req), t.answer) << t.type;
    }

    SyslogCapture log;
    // For a question the answer to bad arguments is 0, meaning no, not the -1 that the actions
    // return.
    EXPECT_EQ(row->CanDo(nullptr), 0);
    char dev[VSPACE_DEVICE_SIZE] = "";
    const VSPACE_LAYER_ARGS noUnder{{nullptr, &space_, nullptr}};
    const VSPACE_LAYER_ARGS noSpace{{const_cast<char *>("/dev/md2"), nullptr, nullptr}};
    // The cast is needed because all elements of a braced list must have one type, and a bare
    // nullptr would not match the other two. The error code is cleared before each call, so that
    // Load cannot pass on the code left by Create.
    for (const VSPACE_LAYER_ARGS *args : {&noUnder, &noSpace, static_cast<const VSPACE_LAYER_ARGS *>(nullptr)}) {
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(row->Create(args, dev), -1);
        EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(row->Load(args, dev), -1);
        EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    }
    const VSPACE_LAYER_ARGS good{{const_cast<char *>("/dev/md2"), &space_, nullptr}};
    EXPECT_EQ(row->Create(&good, nullptr), -1);
    EXPECT_EQ(row->Delete(&noSpace), -1);
    EXPECT_TRUE(log.Contains("bad parameters"));
}

// The box supports HA but does not run it, and the library is present. The refusal therefore comes
// from the runha setting and not from a failed load.
TEST_F(HaLayer, WithoutHaEveryLayerActionIsRefused)
{
    WriteFile("/etc.defaults/vemoinfo.conf", "support_ha=\"yes\"\n");
    WriteFile("/etc/vemoinfo.conf", "runha=\"no\"\n");
    BuildFakeLibrary();
    for (int action = 0; action <= VSPACE_ACTION_CHANGE; action++) {
        VLIBCErrorStateSetCode(0);
        int out = -1;
        // A refusal is a return of 0 together with the error code 0xD100, checked for each action
        // code from 0 to VSPACE_ACTION_CHANGE.
        EXPECT_EQ(virtual_space_can_do(&space_, action, VSPACE_LAYER_HA, &out), 0) << action;
        EXPECT_EQ(VLIBCErrorStateCode(), 0xD100) << action;
    }
    char top[128] = "";
    EXPECT_EQ(virtual_space_create(&space_, VSPACE_LAYER_HA, nullptr, top, sizeof top), -1);
    // The fake writes an event for each call it gets, so the absent file shows that creation was
    // refused before the library was reached. No status line may remain either.
    EXPECT_FALSE(Exists("/tmp/ha.events"));
    EXPECT_FALSE(Exists(kStatus));
}
