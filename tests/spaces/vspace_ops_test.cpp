// The generic layer operations over a recording layer table: which slots
// run, in which order and on which devices, what the layer status file
// records afterwards, and the permission table of virtual_space_can_do.
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "testkit.h"
#include "vemo_raid.h"
#include "vemo_vspace.h"
#include "vemo_vspace_table.h"
#include "vlibc_error.h"

using namespace vemo::test;

namespace {

const char *kStatus = VSPACE_LAYER_STATUS_FILE;

// One recording layer kind: the device it exposes and what its slots answer.
struct Kind {
    // The answers default to a kind that is supported, permits everything and succeeds. A test
    // changes a single field to make one step fail, and Init sets the defaults again.
    const char *name;
    const char *device;
    bool supported = true;
    bool canDo = true;
    int createRet = 0;
    int loadRet = 0;
    int deleteRet = 0;
};
Kind g_kinds[3];
std::vector<std::string> g_calls;
// Goes up with each ConfGet and down with each ConfFree. Anything but 0 at the end means that an
// operation fetched a configuration and lost it, or released one twice.
int g_confsLive = 0;

void Record(const std::string &call) { g_calls.push_back(call); }
// The argument words are untyped pointers. This helper is for words that hold a device path; the
// word must not be null, since its result goes straight into a std::string.
const char *Dev(const void *word) { return static_cast<const char *>(word); }

// Word 0 is the device to build on and word 2 the configuration entry, which may be null. The
// device name is written even when createRet reports a failure, so a caller that looked at the
// output instead of the return value would be caught.
template <int I>
int Create(const VSPACE_LAYER_ARGS *a, char *out)
{
    Record(std::string(g_kinds[I].name) + ".Create on " + Dev(a->word[0]) +
           (a->word[2] ? " with " + std::to_string(*static_cast<int *>(a->word[2])) : ""));
    snprintf(out, VSPACE_DEVICE_SIZE, "%s", g_kinds[I].device);
    return g_kinds[I].createRet;
}
template <int I>
int Load(const VSPACE_LAYER_ARGS *a, char *out)
{
    Record(std::string(g_kinds[I].name) + ".Load on " + Dev(a->word[0]));
    snprintf(out, VSPACE_DEVICE_SIZE, "%s", g_kinds[I].device);
    return g_kinds[I].loadRet;
}
template <int I>
int UnLoad(const VSPACE_LAYER_ARGS *a)
{
    Record(std::string(g_kinds[I].name) + ".UnLoad " + Dev(a->word[0]));
    return 0;
}
// Word 0 is the layer's own device and word 2 the device beneath it. Recording both shows that the
// operation looked up the right neighbour in the stack.
template <int I>
int Delete(const VSPACE_LAYER_ARGS *a)
{
    Record(std::string(g_kinds[I].name) + ".Delete " + Dev(a->word[0]) + " over " + Dev(a->word[2]));
    return g_kinds[I].deleteRet;
}
template <int I>
int Change(const VSPACE_LAYER_CHANGE *c)
{
    Record(std::string(g_kinds[I].name) + ".Change " + std::to_string(c->flags) + " " + c->szCurrentUUID + " " +
           (c->szNewUUID ? c->szNewUUID : "-") + " " + (c->szNewReference ? c->szNewReference : "-"));
    return I == 0 ? -1 : 0;  // the bottom kind fails; the others still run
}
template <int I>
int Resize(const VSPACE_LAYER_ARGS *)
{
    return 0;
}
// Records the action and the flag, as in "CanDo 0/1 entry" for action 0 with flag 1 and an entry.
// These checks go into the same list as the real steps, so their order can be tested too.
template <int I>
int CanDo(const VSPACE_LAYER_CANDO *r)
{
    Record(std::string(g_kinds[I].name) + ".CanDo " + std::to_string(r->action) + "/" + std::to_string(r->flag) +
           (r->pConfEntry ? " entry" : ""));
    return g_kinds[I].canDo;
}
template <int I>
int IsSupport()
{
    return g_kinds[I].supported;
}
// A configuration holds one entry, the number 40 + I, for every space.
template <int I>
void *ConfGet()
{
    g_confsLive++;
    return new int(40 + I);
}
template <int I>
void ConfFree(void *p)
{
    g_confsLive--;
    delete static_cast<int *>(p);
}
// Word 1 is the configuration, and the entry handed out is that same pointer. It stays owned by
// the configuration, so the entry must be used before ConfFree runs. No configuration means no
// entry.
template <int I>
int ConfSearch(const VSPACE_LAYER_ARGS *a, void **entry)
{
    *entry = a->word[1];
    return a->word[1] != nullptr;
}

// The values are matched to the fields by position, so this list has to follow the field order of
// VSPACE_LAYER_IMPL. Without withResize the Resize slot stays null, which is how a kind that
// cannot be resized is told apart.
template <int I>
VSPACE_LAYER_IMPL Row(int type, bool withResize)
{
    return {type,          g_kinds[I].name, Create<I>,   Delete<I>,
            Load<I>,       UnLoad<I>,       Change<I>,   withResize ? Resize<I> : nullptr,
            nullptr,       nullptr,         CanDo<I>,    IsSupport<I>,
            ConfSearch<I>, ConfGet<I>,      ConfFree<I>, nullptr};
}

// The three kinds bottom up; FCACHE has no Resize slot, as on the box.
VSPACE_LAYER_IMPL g_rows[4];

// Gives each test the three recording kinds in place of the box's table, a RAID space /dev/md2
// mounted as /volume1, and empty records. A test writes the status file, calls one operation and
// then compares Actions() and Status() with what it expects.
class LayerOps : public ::testing::Test {
protected:
    void SetUp() override { Init(); }
    void TearDown() override
    {
        // The RAID list is the only part of the space on the heap. The box's table is put back
        // here because tests outside this fixture use it.
        raid_list_free(space_.pRaidList);
        vemo::vspace::ReplaceRows(nullptr);
        EXPECT_EQ(g_confsLive, 0) << "every configuration fetched is released";
    }
    // A fresh table, space and layer status file for the next case of a table.
    void Reset()
    {
        // The list has to go before Init, which zeroes the space and would lose the only pointer
        // to it.
        raid_list_free(space_.pRaidList);
        unlink(kStatus);
        Init();
    }
    void Init()
    {
        // The kinds are filled before the rows, because Row copies the name pointer when it is
        // called; built the other way round, the first rows would have no name.
        g_kinds[0] = {"HA", "/dev/drbd0"};
        g_kinds[1] = {"SNAPSHOT_ORG", "/dev/mapper/origin"};
        g_kinds[2] = {"FCACHE", "/dev/mapper/cache"};
        g_rows[0] = Row<0>(VSPACE_LAYER_HA, true);
        g_rows[1] = Row<1>(VSPACE_LAYER_SNAPSHOT_ORG, true);
        g_rows[2] = Row<2>(VSPACE_LAYER_FCACHE, false);
        // A zeroed row ends the table, so the array has one place more than there are kinds.
        g_rows[3] = {};
        vemo::vspace::ReplaceRows(g_rows);
        g_calls.clear();
        g_confsLive = 0;
        MakeDirs("/etc/space");
        space_ = {};
        snprintf(space_.szPath, sizeof space_.szPath, "/dev/md2");
        snprintf(space_.szDevice, sizeof space_.szDevice, "/dev/md2");
        snprintf(space_.szReference, sizeof space_.szReference, "/volume1");
        space_.type = SPACE_TYPE_VOLUME;
        space_.deviceType = SPACE_DEVICE_RAID;
        // The list takes over the allocated record. Its UUID becomes the key of the space's line
        // in the status file, which is why the expected lines start with uuid-md2.
        RAID_INFO *raid = raid_info_alloc();
        snprintf(raid->szUUID, sizeof raid->szUUID, "uuid-md2");
        raid_list_push(&space_.pRaidList, raid);
    }
    // Only the calls that change layers (the checks left out).
    std::vector<std::string> Actions() const
    {
        std::vector<std::string> out;
        for (const std::string &c : g_calls)
            if (c.find(".CanDo") == std::string::npos) out.push_back(c);
        return out;
    }
    std::string Status() const { return ReadFile(kStatus).value_or("(none)"); }

    SPACE_INFO space_;
};

// The usual starting point: HA at the bottom and FCACHE on top, with the place of SNAPSHOT_ORG
// free between them. The key is the UUID that Init gives the RAID.
const char *kHaAndCache = "uuid-md2=\"SPACE:/dev/md2,HA:/dev/drbd0,FCACHE:/dev/mapper/cache,REFERENCE:/volume1\"\n";

}  // namespace

TEST_F(LayerOps, CreateBetweenTwoLayersUnloadsAndReloadsTheOneAbove)
{
    WriteFile(kStatus, kHaAndCache);
    char top[128] = "";
    ASSERT_EQ(virtual_space_create(&space_, VSPACE_LAYER_SNAPSHOT_ORG, nullptr, top, sizeof top), 0);
    // FCACHE sits on /dev/drbd0 and must let go before the origin can be built there; it then
    // comes back on the origin's device. No entry was passed, so the kind's configuration supplies
    // it: 40 + 1 = 41.
    EXPECT_EQ(Actions(), (std::vector<std::string>{
                             "FCACHE.UnLoad /dev/mapper/cache",
                             "SNAPSHOT_ORG.Create on /dev/drbd0 with 41",
                             "FCACHE.Load on /dev/mapper/origin",
                         }));
    // The new layer goes in below FCACHE, so the top device stays the cache and not the device
    // just created.
    EXPECT_STREQ(top, "/dev/mapper/cache");
    const std::string want =
        "uuid-md2=\"SPACE:/dev/md2,HA:/dev/drbd0,SNAPSHOT_ORG:/dev/mapper/origin,FCACHE:/dev/mapper/cache,"
        "REFERENCE:/volume1\"\n";
    EXPECT_EQ(Status(), want);
    EXPECT_EQ(ReadFile(VSPACE_LAYER_CONF_FILE).value_or(""), want);
    EXPECT_STREQ(space_.szTopDevice, "/dev/mapper/cache");
    EXPECT_STREQ(space_.szSnapOrgDevice, "/dev/mapper/origin");
    // The kind was asked with the creation flag set.
    EXPECT_EQ(g_calls.front(), "SNAPSHOT_ORG.CanDo 0/1 entry");
}

TEST_F(LayerOps, CreateOnASpaceWithoutLayersAndWithTheCallersEntry)
{
    // The caller's 7 is used instead of the 40 from HA's own configuration. Nothing lies above HA
    // here, so there is no unload or load, and the line is written for the first time.
    int entry = 7;
    char top[128] = "";
    ASSERT_EQ(virtual_space_create(&space_, VSPACE_LAYER_HA, &entry, top, sizeof top), 0);
    EXPECT_EQ(Actions(), (std::vector<std::string>{"HA.Create on /dev/md2 with 7"}));
    EXPECT_STREQ(top, "/dev/drbd0");
    EXPECT_EQ(Status(), "uuid-md2=\"SPACE:/dev/md2,HA:/dev/drbd0,REFERENCE:/volume1\"\n");
}

TEST_F(LayerOps, RefusedCreationsTouchNothing)
{
    // Each row must be refused before the first layer is unloaded. The error code tells the
    // reasons apart, and the empty action list and unchanged line show that the stack was left
    // alone.
    struct Case {
        const char *what;
        int type;
        int kind;  // the kind whose answer refuses, -1 none
        bool supported, canDo;
        int code;
    } cases[] = {
        {"a layer already present", VSPACE_LAYER_FCACHE, -1, true, true, VLIBERR_LAYER_STATE},
        {"not supported on the box", VSPACE_LAYER_SNAPSHOT_ORG, 1, false, true, 0xD100},
        {"refused by the kind", VSPACE_LAYER_SNAPSHOT_ORG, 1, true, false, VLIBERR_PERMISSION},
        {"no row of that type", 8, -1, true, true, VLIBERR_NO_IMPLEMENTATION},
    };
    for (const Case &c : cases) {
        // Puts back the answers that the row before changed; otherwise one refusal would hide the
        // next.
        Reset();
        WriteFile(kStatus, kHaAndCache);
        if (c.kind >= 0) {
            g_kinds[c.kind].supported = c.supported;
            g_kinds[c.kind].canDo = c.canDo;
        }
        char top[128] = "";
        EXPECT_EQ(virtual_space_create(&space_, c.type, nullptr, top, sizeof top), -1) << c.what;
        EXPECT_EQ(VLIBCErrorStateCode(), c.code) << c.what;
        EXPECT_TRUE(Actions().empty()) << c.what;
        EXPECT_EQ(Status(), kHaAndCache) << c.what;
        // A refusal must also release whatever configuration was fetched for the check.
        EXPECT_EQ(g_confsLive, 0) << c.what;
    }
}

TEST_F(LayerOps, AFailedCreateReloadsOnTheOldDeviceAndRecordsNothing)
{
    WriteFile(kStatus, kHaAndCache);
    // The failing slot still writes /dev/mapper/origin to its output. FCACHE has to be loaded
    // again on /dev/drbd0, the device it was taken off, and not on a device that was never made.
    g_kinds[1].createRet = -5;
    SyslogCapture log;
    char top[128] = "";
    EXPECT_EQ(virtual_space_create(&space_, VSPACE_LAYER_SNAPSHOT_ORG, nullptr, top, sizeof top), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_SYSCALL);
    EXPECT_EQ(Actions(), (std::vector<std::string>{
                             "FCACHE.UnLoad /dev/mapper/cache",
                             "SNAPSHOT_ORG.Create on /dev/drbd0 with 41",
                             "FCACHE.Load on /dev/drbd0",
                         }));
    EXPECT_EQ(Status(), kHaAndCache);
    EXPECT_TRUE(log.Contains("Failed to create layer on device [/dev/drbd0] of space [/dev/md2], ret=-5"));

    // A kind without a Create slot fails the same way, with -99.
    g_rows[1].Create = nullptr;
    g_calls.clear();
    EXPECT_EQ(virtual_space_create(&space_, VSPACE_LAYER_SNAPSHOT_ORG, nullptr, top, sizeof top), -1);
    // The capture still holds the messages of the first attempt, but that one logged -5, so a -99
    // can only come from this one.
    EXPECT_TRUE(log.Contains("ret=-99"));
    EXPECT_EQ(Actions(), (std::vector<std::string>{"FCACHE.UnLoad /dev/mapper/cache", "FCACHE.Load on /dev/drbd0"}));
}

TEST_F(LayerOps, DeleteTheMiddleLayer)
{
    WriteFile(kStatus,
              "uuid-md2=\"SPACE:/dev/md2,HA:/dev/drbd0,SNAPSHOT_ORG:/dev/mapper/origin,"
              "FCACHE:/dev/mapper/cache,REFERENCE:/volume1\"\n");
    char top[128] = "";
    ASSERT_EQ(virtual_space_delete(&space_, VSPACE_LAYER_SNAPSHOT_ORG, top, sizeof top), 0);
    // The reverse of the creation: FCACHE lets go, the origin is removed, and FCACHE comes back on
    // /dev/drbd0, the device the origin was built on. The line then equals the one without the
    // origin.
    EXPECT_EQ(Actions(), (std::vector<std::string>{
                             "FCACHE.UnLoad /dev/mapper/cache",
                             "SNAPSHOT_ORG.Delete /dev/mapper/origin over /dev/drbd0",
                             "FCACHE.Load on /dev/drbd0",
                         }));
    EXPECT_STREQ(top, "/dev/mapper/cache");
    EXPECT_EQ(Status(), kHaAndCache);

    // A failed delete reloads on the layer's own device and records nothing.
    const std::string before = Status();
    g_calls.clear();
    g_kinds[0].deleteRet = -1;
    EXPECT_EQ(virtual_space_delete(&space_, VSPACE_LAYER_HA, top, sizeof top), -1);
    // HA is still there after its failed delete, so FCACHE goes back onto /dev/drbd0. Had the
    // delete worked, the reload would have been on /dev/md2.
    EXPECT_EQ(Actions(), (std::vector<std::string>{
                             "FCACHE.UnLoad /dev/mapper/cache",
                             "HA.Delete /dev/drbd0 over /dev/md2",
                             "FCACHE.Load on /dev/drbd0",
                         }));
    EXPECT_EQ(Status(), before);

    // A layer the space does not carry is never deleted.
    g_calls.clear();
    // The first part of the test removed this layer, so the status line no longer has it. The
    // refusal must come before FCACHE is unloaded for nothing.
    EXPECT_EQ(virtual_space_delete(&space_, VSPACE_LAYER_SNAPSHOT_ORG, top, sizeof top), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_NOT_FOUND);
    EXPECT_TRUE(Actions().empty());
}

TEST_F(LayerOps, DeletingTheLastLayerRemovesTheLineAlsoByItsRecordedKey)
{
    const char *other = "other=\"SPACE:/dev/md3,HA:/dev/drbd1,REFERENCE:/volume3\"\n";
    // In the second row the RAID has no UUID to look up. The line can then be found only by its
    // space path, and the removal has to use the key that stands on it, old-key.
    struct Case {
        const char *what;
        const char *raidUUID;
        const char *key;
    } cases[] = {
        {"by the space's UUID", "uuid-md2", "uuid-md2"},
        {"the UUID reads empty: by the recorded key", "", "old-key"},
    };
    for (const Case &c : cases) {
        Reset();
        // Comes after Reset, because Init writes uuid-md2 into the record each time.
        snprintf(space_.pRaidList->pInfo->szUUID, sizeof space_.pRaidList->pInfo->szUUID, "%s", c.raidUUID);
        WriteFile(kStatus,
                  std::string(c.key) + "=\"SPACE:/dev/md2,FCACHE:/dev/mapper/cache,REFERENCE:/volume1\"\n" + other);
        char top[128] = "";
        EXPECT_EQ(virtual_space_delete(&space_, VSPACE_LAYER_FCACHE, top, sizeof top), 0) << c.what;
        // With the only layer gone, the top of the stack is the space's own device.
        EXPECT_STREQ(top, "/dev/md2") << c.what;
        EXPECT_EQ(Status(), other) << c.what;
        EXPECT_EQ(ReadFile(VSPACE_LAYER_CONF_FILE).value_or(""), other) << c.what;
    }
}

TEST_F(LayerOps, DeleteAllGoesTopDownAndRemovesTheLine)
{
    WriteFile(kStatus, std::string(kHaAndCache) + "other=\"SPACE:/dev/md3,HA:/dev/drbd1,REFERENCE:/volume3\"\n");
    char dev[128] = "";
    ASSERT_EQ(virtual_space_delete_all(&space_, dev, sizeof dev), 0);
    // No layer is unloaded or reloaded here, because whatever lies above a layer has already been
    // deleted when its turn comes. Each delete names the device beneath, which is the next one to
    // go.
    EXPECT_EQ(Actions(), (std::vector<std::string>{
                             "FCACHE.Delete /dev/mapper/cache over /dev/drbd0",
                             "HA.Delete /dev/drbd0 over /dev/md2",
                         }));
    EXPECT_STREQ(dev, "/dev/md2");
    EXPECT_EQ(Status(), "other=\"SPACE:/dev/md3,HA:/dev/drbd1,REFERENCE:/volume3\"\n");

    // A failing layer stops the walk and keeps the line.
    WriteFile(kStatus, kHaAndCache);
    g_calls.clear();
    // FCACHE cannot be removed and still sits on /dev/drbd0, so HA must not be tried. The line
    // keeps both layers.
    g_kinds[2].deleteRet = -1;
    EXPECT_EQ(virtual_space_delete_all(&space_, dev, sizeof dev), -1);
    EXPECT_EQ(Actions(), (std::vector<std::string>{"FCACHE.Delete /dev/mapper/cache over /dev/drbd0"}));
    EXPECT_EQ(Status(), kHaAndCache);
}

TEST_F(LayerOps, CanDoTable)
{
    // Both layers here have a Resize slot, unlike the usual line with FCACHE, so the same action
    // 11 gives flag 0 for this line and flag 1 for the other.
    const char *haOrigin =
        "uuid-md2=\"SPACE:/dev/md2,HA:/dev/drbd0,SNAPSHOT_ORG:/dev/mapper/origin,REFERENCE:/volume1\"\n";
    // ret is the permission and out the extra flag. For action 0 with VSPACE_LAYER_ALL any present
    // layer refuses: 0 for HA with FCACHE, 1 for a bare space. Action 4 on HA follows the layer:
    // refused on the bare space, allowed when HA is there, with flag 1 both times.
    struct Case {
        const char *status;  // nullptr: no layers
        int action, type;
        int ret, out;
    } cases[] = {
        // Creation-like actions: allowed when the layer is not there yet.
        {kHaAndCache, 0, VSPACE_LAYER_SNAPSHOT_ORG, 1, 1},
        {kHaAndCache, 0, VSPACE_LAYER_FCACHE, 0, 0},
        {kHaAndCache, 2, VSPACE_LAYER_HA, 0, 0},
        {kHaAndCache, 8, VSPACE_LAYER_SNAPSHOT_ORG, 1, 1},
        // Deletion-like actions: always; the flag tells whether there are layers.
        {kHaAndCache, 1, VSPACE_LAYER_SNAPSHOT_ORG, 1, 1},
        {nullptr, 10, VSPACE_LAYER_HA, 1, 0},
        {nullptr, 4, VSPACE_LAYER_HA, 0, 1},
        {kHaAndCache, 4, VSPACE_LAYER_HA, 1, 1},
        // Resize: the flag when a present layer cannot follow (FCACHE has no Resize).
        {kHaAndCache, 11, VSPACE_LAYER_HA, 1, 1},
        {haOrigin, 11, VSPACE_LAYER_HA, 1, 0},
        {nullptr, 11, VSPACE_LAYER_HA, 1, 0},
        {kHaAndCache, 12, VSPACE_LAYER_ALL, 1, 0},
        {kHaAndCache, 0, VSPACE_LAYER_ALL, 0, 0},
        {nullptr, 0, VSPACE_LAYER_ALL, 1, 1},
        {kHaAndCache, 13, VSPACE_LAYER_ALL, 0, -7},
        {kHaAndCache, -1, 0, 0, -7},
    };
    for (const Case &c : cases) {
        if (c.status) {
            WriteFile(kStatus, c.status);
        } else {
            unlink(kStatus);
        }
        // A value the calls do not produce. Where a row still expects -7, an unknown action must
        // leave the caller's flag untouched.
        int out = -7;
        const std::string what = std::to_string(c.action) + "/" + std::to_string(c.type) + (c.status ? "" : " bare");
        EXPECT_EQ(virtual_space_can_do(&space_, c.action, c.type, &out), c.ret) << what;
        EXPECT_EQ(out, c.out) << what;
    }
    EXPECT_EQ(virtual_space_can_do(nullptr, 0, 0, nullptr), -1);
    SyslogCapture log;
    // The flag pointer is optional, and an unknown action is answered with 0, not permitted,
    // rather than with the -1 that a null space gets.
    EXPECT_EQ(virtual_space_can_do(&space_, 13, 0, nullptr), 0);
    EXPECT_TRUE(log.Contains("bad action (13) [/dev/md2]"));
}

TEST_F(LayerOps, ChangeAll)
{
    const char *other = "other=\"SPACE:/dev/md3,HA:/dev/drbd1,REFERENCE:/volume3\"\n";
    // Both new values reach every Change slot, but only the flagged one goes into the record: with
    // the reference flag the line gets /volume5 and keeps its key. A new UUID changes the key, so
    // the old line goes and the new one is added after the other space's line.
    struct Case {
        int flags;
        std::string status;
        std::vector<std::string> calls;
        std::string raidUUID, reference;
    } cases[] = {
        {VSPACE_CHANGE_REFERENCE,
         "uuid-md2=\"SPACE:/dev/md2,HA:/dev/drbd0,FCACHE:/dev/mapper/cache,REFERENCE:/volume5\"\n" + std::string(other),
         {"HA.Change 1 uuid-md2 new-uuid /volume5", "FCACHE.Change 1 uuid-md2 new-uuid /volume5"},
         "uuid-md2",
         "/volume5"},
        {VSPACE_CHANGE_UUID,
         std::string(other) + "new-uuid=\"SPACE:/dev/md2,HA:/dev/drbd0,FCACHE:/dev/mapper/cache,REFERENCE:/volume1\"\n",
         {"HA.Change 2 uuid-md2 new-uuid /volume5", "FCACHE.Change 2 uuid-md2 new-uuid /volume5"},
         "new-uuid",
         "/volume1"},
    };
    for (const Case &c : cases) {
        Reset();
        WriteFile(kStatus, std::string(kHaAndCache) + other);
        VSPACE_CHANGE_REQUEST req{c.flags, &space_, "/volume5", "new-uuid", nullptr};
        SyslogCapture log;
        // The HA slot always returns -1, yet the whole call returns 0 and FCACHE is still changed.
        // A caller finds out about the failed layer only from the log.
        EXPECT_EQ(virtual_space_change_all(&req), 0) << c.flags;
        EXPECT_EQ(Actions(), c.calls) << c.flags;
        EXPECT_TRUE(log.Contains("Failed to change on vspace [HA] of space [/dev/md2]")) << c.flags;
        EXPECT_EQ(Status(), c.status) << c.flags;
        EXPECT_EQ(space_.pRaidList->pInfo->szUUID, c.raidUUID) << c.flags;
        EXPECT_EQ(space_.szReference, c.reference) << c.flags;
    }
    // The UUID flag is set without a new UUID, which must be rejected as a bad parameter.
    VSPACE_CHANGE_REQUEST bad{VSPACE_CHANGE_UUID, &space_, nullptr, nullptr, nullptr};
    EXPECT_EQ(virtual_space_change_all(&bad), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
}

TEST_F(LayerOps, ConfigurationList)
{
    VSPACE_LAYER_CONF *list = nullptr;
    ASSERT_EQ(virtual_space_conf_enum(&list), 3);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list[0].type, VSPACE_LAYER_HA);
    EXPECT_EQ(*static_cast<int *>(list[0].pConf), 40);
    EXPECT_EQ(list[2].type, VSPACE_LAYER_FCACHE);
    EXPECT_EQ(*static_cast<int *>(list[2].pConf), 42);
    // The list has one entry more than the count returned, zeroed to mark its end, so it can be
    // walked without the count.
    EXPECT_EQ(list[3].type, 0);
    EXPECT_EQ(list[3].pConf, nullptr);
    EXPECT_EQ(g_confsLive, 3);
    // Releases the three configurations along with the list; the check in TearDown fails if one of
    // them stays behind.
    virtual_space_conf_free(list);
}

TEST_F(LayerOps, SpareDrivers)
{
    // Unload everything top down, then load or create bottom up again.
    SzHash *hash = VLIBCSzHashAlloc(0);
    VLIBCSzHashSetValue(&hash, "SPACE", "/dev/md2");
    VLIBCSzHashSetValue(&hash, "HA", "/dev/drbd0");
    VLIBCSzHashSetValue(&hash, "FCACHE", "/dev/mapper/cache");
    char dev[128] = "";
    int mask = 0;
    // Takes each layer out of the hash as it is unloaded and returns the types it took down in the
    // mask, here HA and FCACHE. The device left at the end is that of the space itself.
    ASSERT_EQ(virtual_space_impl_unload_all(&space_, &hash, dev, sizeof dev, &mask), 0);
    EXPECT_EQ(Actions(), (std::vector<std::string>{"FCACHE.UnLoad /dev/mapper/cache", "HA.UnLoad /dev/drbd0"}));
    EXPECT_STREQ(dev, "/dev/md2");
    EXPECT_EQ(mask, VSPACE_LAYER_HA | VSPACE_LAYER_FCACHE);
    EXPECT_EQ(VLIBCSzHashGetValue(hash, "HA"), nullptr);

    g_calls.clear();
    // Fetched straight from the slot, so it belongs to the test and has to be released by hand
    // below.
    void *conf = g_rows[0].ConfGet();
    ASSERT_EQ(virtual_space_impl_load_or_create(&g_rows[0], "/dev/md2", &space_, conf, &hash, dev, sizeof dev), 0);
    // The kind agrees to action 2, so the layer is loaded and not created. The hash, emptied by
    // the unload above, gets the HA device back.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"HA.CanDo 2/0 entry", "HA.Load on /dev/md2"}));
    EXPECT_STREQ(VLIBCSzHashGetValue(hash, "HA"), "/dev/drbd0");
    g_rows[0].ConfFree(conf);

    // Resize follows the mask bottom up; a kind without Resize fails it.
    g_calls.clear();
    EXPECT_EQ(virtual_space_impl_resize(&space_, VSPACE_LAYER_HA, hash, dev, sizeof dev), 0);
    EXPECT_STREQ(dev, "/dev/drbd0");
    // The mask now includes FCACHE, whose Resize slot is null. HA alone passed just above, so the
    // failure comes from the added kind.
    EXPECT_EQ(virtual_space_impl_resize(&space_, VSPACE_LAYER_HA | VSPACE_LAYER_FCACHE, hash, dev, sizeof dev), -1);

    // A kind refusing action 3 is not unloaded.
    g_kinds[0].canDo = false;
    g_calls.clear();
    EXPECT_EQ(virtual_space_impl_unload_checked(&g_rows[0], "/dev/drbd0", &space_, &hash), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_PERMISSION);
    EXPECT_TRUE(Actions().empty());
    VLIBCSzHashFree(hash);

    // mark is read and written, out only written. In stage 1, a = 1 with b = 2 returns 1 and
    // changes nothing, while 2 and 2 return 0 and set both. In stage 3 equal numbers return 1 and
    // set mark; unequal ones return 0, and out becomes 1 only if mark was already set.
    struct Stage {
        int stage, a, b, mark;
        int ret, markAfter, outAfter;
    } stages[] = {
        {1, 1, 2, 0, 1, 0, 0}, {1, 2, 2, 0, 0, 1, 1}, {2, 1, 2, 1, 1, 1, 0}, {2, 2, 2, 0, 0, 1, 0},
        {3, 2, 2, 0, 1, 1, 0}, {3, 1, 2, 1, 0, 1, 1}, {3, 1, 2, 0, 0, 0, 0}, {4, 1, 1, 0, 0, 0, 0},
    };
    for (const Stage &s : stages) {
        int mark = s.mark, out = 0;
        EXPECT_EQ(virtual_space_impl_stage_check(s.stage, s.a, s.b, &mark, &out), s.ret) << s.stage << s.a << s.b;
        EXPECT_EQ(mark, s.markAfter) << s.stage << s.a << s.b;
        EXPECT_EQ(out, s.outAfter) << s.stage << s.a << s.b;
    }
}

// Does not use the fixture, so the calls go through the box's own rows instead of the recording
// ones.
TEST(LayerOpsOnTheBox, UnsupportedKindsAndMissingLibrary)
{
    // A box that supports none of the layer kinds refuses every creation.
    SPACE_INFO s{};
    snprintf(s.szPath, sizeof s.szPath, "/dev/sda3");
    snprintf(s.szDevice, sizeof s.szDevice, "/dev/sda3");
    s.type = SPACE_TYPE_VOLUME;
    // A basic device without a RAID list has no UUID to serve as key; the status line written
    // below for it uses the device path.
    s.deviceType = SPACE_DEVICE_BASIC;
    char top[128] = "";
    for (int type : {VSPACE_LAYER_HA, VSPACE_LAYER_SNAPSHOT_ORG, VSPACE_LAYER_FCACHE}) {
        EXPECT_EQ(virtual_space_create(&s, type, nullptr, top, sizeof top), -1);
        EXPECT_EQ(VLIBCErrorStateCode(), 0xD100);
    }
    EXPECT_FALSE(Exists(kStatus));

    // A recorded cache layer cannot be deleted without the flash-cache library.
    WriteFile(kStatus, "/dev/sda3=\"SPACE:/dev/sda3,FCACHE:/dev/mapper/cache,REFERENCE:/volume1\"\n");
    SyslogCapture log;
    // The line is present, so the walk reaches the FCACHE driver and fails there. The message
    // names the layer, which separates this from a failure to find the space.
    EXPECT_EQ(virtual_space_delete_all(&s, top, sizeof top), -1);
    EXPECT_TRUE(log.Contains("Failed to delete [FCACHE]"));
}
