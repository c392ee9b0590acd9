// The SSD flash-cache layer of the layer table, through the generic layer
// operations and its own slots, over the fake flash-cache library.
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "flashcache_fake.h"
#include "md_fixtures.h"
#include "space_fixtures.h"
#include "testkit.h"
#include "vemo_flashcache.h"
#include "vemo_space_delete.h"
#include "vemo_space_names.h"
#include "vemo_vspace.h"
#include "vlibc_error.h"

using namespace vemo::test;
using namespace flashcache_fake;

namespace {

// Drives the flash-cache row of the layer table, partly through virtual_space_create and partly
// slot by slot through Row(), and checks results, logs and the exact library calls made. A test
// lays out the machine with Box(), compiles the fake library with Build(), tells it what to answer
// with Control(), and reads back what it was asked with Calls(). Answers and recorded calls carry
// over from one step to the next, so Control() and ClearCalls() have to come before the operation
// being measured. Configuration entries tie the SSD side (uuid-md9, /dev/md9) to the volume side
// (uuid-md2, /dev/md2, /volume1), and the fixtures use the same names so that lookups meet.
const uint64_t kGiB = 1ull << 30;

// Looks the row up in the real table on each call, so the tests run the registered slots rather
// than functions they name themselves.
const VSPACE_LAYER_IMPL &Row()
{
    const VSPACE_LAYER_IMPL *row = virtual_space_impl_find(VSPACE_LAYER_FCACHE);
    EXPECT_NE(row, nullptr);
    return *row;
}

void Device(const std::string &path, uint64_t bytes)
{
    // A plain file extended by truncate plays the block device: it has the wanted size but holds
    // no data, so 200 GiB costs almost no disk space.
    WriteFile(path, "");
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(bytes)), 0);
}

// A box that supports SSD caches, with memory to spare, a volume /volume1
// on /dev/md2 (50 GiB) and an SSD cache space on /dev/md9 (200 GiB, members
// sdc1 and sdd1 in the states given).
void Box(const std::string &memberState = "in_sync")
{
    // These settings turn SSD cache support on; CreateFailuresRecordNothing later rewrites the
    // file without support_ssd_cache to get a refusal.
    WriteFile("/etc.defaults/vemoinfo.conf",
              "support_ssd_cache=\"yes\"\nmax_cache_gb=\"100\"\n"
              "internalportcfg=\"0xff\"\nesataportcfg=\"0x0\"\nusbportcfg=\"0x0\"\n");
    // 2 GiB of memory with 1 GiB free. This is a mount over the real file, so a test that calls
    // Box() repeatedly has to unmount it in between.
    BindFileOver("/proc/meminfo", "MemTotal: 2097152 kB\nMemFree: 1048576 kB\nBuffers: 0 kB\nCached: 0 kB\n");
    md_fixtures::Array a;
    a.num = 9;
    a.members = {{"sdc1", memberState, "0"}, {"sdd1", memberState, "1"}};
    // Both members take the same state, so any state but in_sync leaves the two-disk array with no
    // working member, hence 2 and not 1.
    if (memberState != "in_sync") a.degraded = 2;
    md_fixtures::WriteArray(a);
    Device("/dev/md9", 200 * kGiB);
    Device("/dev/md2", 50 * kGiB);
    // The mapping gives /dev/md9 the UUID uuid-md9, the one kEntry names. An entry with another
    // UUID finds no SSD cache space even when its path is right, which LoadRefusals relies on.
    WriteFile("/tmp/space/space_mapping.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<spaces>\n"
              "<space path=\"/dev/md9\" reference=\"@ssd_cache:/volume1\" >\n<device>\n"
              "<raid path=\"/dev/md9\" uuid=\"uuid-md9\" level=\"raid1\" version=\"1.2\">\n</raid>\n"
              "</device>\n<reference>\n</reference>\n</space>\n</spaces>\n");
}

// The volume /volume1 on /dev/md2 (RAID UUID uuid-md2).
struct Volume {
    // Owned by this struct: allocated in the constructor and freed in the destructor, so a test
    // may leave early through an ASSERT without leaking it. Don't copy a Volume, as both copies
    // would free the same space.
    SPACE_INFO *space;
    Volume()
    {
        space = space_fixtures::Space(SPACE_TYPE_VOLUME, SPACE_DEVICE_RAID, "/dev/md2", "/volume1");
        space->pRaidList =
            space_fixtures::RaidList({space_fixtures::Raid("/dev/md2", RAID_LEVEL_1, {"/dev/sda3"}, "uuid-md2")});
    }
    ~Volume() { space_info_free(space); }
};

// The configuration entry of /volume1 (word 5 as given).
const char *kEntry = "entry=uuid-md9|/dev/md9|uuid-md2|/dev/md2|/volume1|1|ssd_1\n";
// 1099511627776 bytes are 1024 GiB, far above the 50 GiB volume, so the sizing step isn't what
// limits or fails a creation.
const char *kLotsOfRoom = "capacity=1099511627776\n";

// A missing status file reads as an empty string, so use Exists() where the difference matters.
std::string Status() { return ReadFile(VSPACE_LAYER_STATUS_FILE).value_or(""); }

// Packs three untyped words. Their meaning depends on the slot: ConfSearch takes space and
// configuration, Load and Create take device, space and entry, and Delete takes the cache device,
// the space and the device below. Nothing checks the order at compile time.
VSPACE_LAYER_ARGS Args(const void *a, const void *b, const void *c)
{
    VSPACE_LAYER_ARGS args{};
    args.word[0] = const_cast<void *>(a);
    args.word[1] = const_cast<void *>(b);
    args.word[2] = const_cast<void *>(c);
    return args;
}

// The entry of the fake's configuration for /volume1 (freed with conf).
FLASH_CACHE_ENTRY *EntryOf(void *conf, SPACE_INFO *space)
{
    // The entry lives inside the configuration, so conf has to stay alive as long as the result is
    // used. ConfSearch answers 1 for a match and 0 for none.
    const VSPACE_LAYER_ARGS args = Args(space, conf, nullptr);
    void *entry = nullptr;
    EXPECT_EQ(Row().ConfSearch(&args, &entry), 1);
    return static_cast<FLASH_CACHE_ENTRY *>(entry);
}

}  // namespace

// Runs the same creation twice, first with no entry for the volume and then with one, to show that
// a volume without a cache entry is a success that adds no layer.
TEST(FlashCacheLayer, CreateThroughTheLayerOperations)
{
    Box();
    Build();
    Volume vol;
    char top[VSPACE_DEVICE_SIZE] = "";

    // No entry for the space: success without a device, no layer counted.
    Control(kLotsOfRoom);
    ASSERT_EQ(virtual_space_create(vol.space, VSPACE_LAYER_FCACHE, nullptr, top, sizeof top), 0);
    // Starts at -1 so that the 0 expected below must have been written by the call.
    int mask = -1;
    ASSERT_EQ(virtual_space_layer_num_get(vol.space, &mask), 0);
    EXPECT_EQ(mask, 0);
    // rfind with position 0 matches only at the start of the string, so this is a prefix test: no
    // recorded call may begin with Create.
    for (const std::string &call : Calls()) EXPECT_EQ(call.rfind("Create", 0), std::string::npos) << call;
    virtual_space_layer_delete(nullptr, 0);

    // The entry found in the configuration: sized, made and stored.
    Control(std::string(kLotsOfRoom) + kEntry);
    // Drops the calls of the first half, so the ConfigGet and ConfigFree counts below belong to
    // this creation alone.
    ClearCalls();
    ASSERT_EQ(virtual_space_create(vol.space, VSPACE_LAYER_FCACHE, nullptr, top, sizeof top), 0);
    EXPECT_STREQ(top, "/dev/mapper/cachedev");
    EXPECT_EQ(Status(), "uuid-md2=\"SPACE:/dev/md2,FCACHE:/dev/mapper/cachedev,REFERENCE:/volume1\"\n");
    const std::vector<std::string> calls = Calls();
    // The size is the volume's 50 GiB in KiB: 50 * 1024 * 1024 = 52428800. The cache is named
    // first, then the device it sits on.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "Create /dev/md9 /dev/md2 52428800 1"), calls.end());
    // Creation stores the entry with no disk list and healthy=0; Load is the operation that fills
    // these two in.
    EXPECT_NE(std::find(calls.begin(), calls.end(),
                        "ConfigSet {ssd=/dev/md9 raid=uuid-md2 dev=/dev/md2 ref=/volume1 disks=(null) healthy=0}"),
              calls.end());
    // Each configuration fetched has to be released, whichever number of times the creation reads
    // it.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "ConfigGet"),
              std::count(calls.begin(), calls.end(), "ConfigFree"));
}

// Breaks the creation at three successive points: sizing, making the cache, and storing the entry.
// Each has to give -1, its own log line and no status file, even the last one, where the cache has
// already been made.
TEST(FlashCacheLayer, CreateFailuresRecordNothing)
{
    Box();
    Build();
    Volume vol;
    char top[VSPACE_DEVICE_SIZE] = "";
    struct Case {
        const char *control;
        const char *log;
    } cases[] = {
        {"capacity=1000\n", "Failed to get max cache size"},
        {"capacity=1099511627776\ncreate_ret=-1\n", "Failed to create layer on device [/dev/md2] of space [/dev/md2]"},
        {"capacity=1099511627776\nset_ret=-1\n", "Fail to set cache config of [/dev/md2]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.log);
        // The entry is added to each case, since without one the creation would succeed without
        // reaching the failing step.
        Control(std::string(c.control) + kEntry);
        SyslogCapture log;
        EXPECT_EQ(virtual_space_create(vol.space, VSPACE_LAYER_FCACHE, nullptr, top, sizeof top), -1);
        EXPECT_TRUE(log.Contains(c.log)) << log.Joined();
        EXPECT_FALSE(Exists(VSPACE_LAYER_STATUS_FILE));
    }
    // A box without SSD cache support refuses before the library is asked.
    WriteFile("/etc.defaults/vemoinfo.conf", "max_cache_gb=\"100\"\n");
    // The configuration file now lacks support_ssd_cache. The library's answers are still those of
    // the last case, where storing fails, so -1 alone would prove little; the absence of a Create
    // call shows that the refusal came earlier.
    ClearCalls();
    EXPECT_EQ(virtual_space_create(vol.space, VSPACE_LAYER_FCACHE, nullptr, top, sizeof top), -1);
    for (const std::string &call : Calls()) EXPECT_EQ(call.rfind("Create", 0), std::string::npos) << call;
}

// Load first writes the entry back with the current disks and health, then acts on it. With a
// sound SSD, word 5 chooses between loading the existing cache (1) and creating it anew (0); with
// a crashed SSD the refreshed entry is stored but no device is built.
TEST(FlashCacheLayer, LoadRefreshesTheEntryFirst)
{
    struct Case {
        const char *what;
        // Goes to both members of /dev/md9 through Box() and thereby decides the healthy value in
        // the ConfigSet line.
        const char *memberState;
        const char *word5;
        int result;
        // The disk list is derived from the array members: sdc1 and sdd1 become 0-3 and 0-4, the
        // third and fourth disks.
        const char *configSet;
        const char *action;  // the library call that builds the device, or nullptr
    } cases[] = {
        {"sound SSD, cache exists", "in_sync", "1", 0,
         "ConfigSet {ssd=/dev/md9 raid=uuid-md2 dev=/dev/md2 ref=/volume1 disks=0-3,0-4 healthy=1}",
         "Load /dev/md9 /dev/mapper/vol1-origin"},
        {"sound SSD, cache made again", "in_sync", "0", 0,
         "ConfigSet {ssd=/dev/md9 raid=uuid-md2 dev=/dev/md2 ref=/volume1 disks=0-3,0-4 healthy=1}",
         "Create /dev/md9 /dev/mapper/vol1-origin 52428800 0"},
        {"crashed SSD", "faulty", "1", -1,
         "ConfigSet {ssd=/dev/md9 raid=uuid-md2 dev=/dev/md2 ref=/volume1 disks=0-3,0-4 healthy=0}", nullptr},
    };
    Build();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Box() runs for each case because the member state differs; the library is compiled just
        // once, before the loop.
        Box(c.memberState);
        Control(std::string(kLotsOfRoom) + "entry=uuid-md9|/dev/md9|uuid-md2|/dev/md2|/volume1|" + c.word5 +
                "|ssd_1\n");
        Volume vol;
        void *conf = Row().ConfGet();
        ASSERT_NE(conf, nullptr);
        FLASH_CACHE_ENTRY *entry = EntryOf(conf, vol.space);
        ASSERT_NE(entry, nullptr);
        // Removes the ConfigGet made while finding the entry, so that calls[0] is the first thing
        // Load itself does.
        ClearCalls();
        // The device to build on differs from the one in the entry. The Load or Create call has to
        // use /dev/mapper/vol1-origin, while the stored entry keeps dev=/dev/md2.
        const VSPACE_LAYER_ARGS args = Args("/dev/mapper/vol1-origin", vol.space, entry);
        // Filled with "x" so that the empty string expected for the crashed SSD proves that Load
        // cleared the buffer.
        char device[VSPACE_DEVICE_SIZE] = "x";
        SyslogCapture log;
        EXPECT_EQ(Row().Load(&args, device), c.result);
        const std::vector<std::string> calls = Calls();
        ASSERT_FALSE(calls.empty());
        // The members come in the md driver's order.
        std::string swapped = c.configSet;
        // Both lists are 7 characters long, so replacing one by the other leaves the rest of the
        // line intact.
        swapped.replace(swapped.find("0-3,0-4"), 7, "0-4,0-3");
        EXPECT_TRUE(calls[0] == c.configSet || calls[0] == swapped) << calls[0];
        if (c.action) {
            EXPECT_NE(std::find(calls.begin(), calls.end(), c.action), calls.end());
            EXPECT_STREQ(device, "/dev/mapper/cachedev");
        } else {
            EXPECT_TRUE(log.Contains("SSD cache crashed, skip loading"));
            // The single call is the ConfigSet checked above, so a crashed SSD never reaches the
            // library's Load or Create.
            EXPECT_EQ(calls.size(), 1u);
            EXPECT_STREQ(device, "");
        }
        // Only now, because entry points into conf and Load was using it.
        Row().ConfFree(conf);
        // Takes away the mount Box() made, so the next round binds over the real file and mounts
        // don't pile up.
        umount("/proc/meminfo");
    }
}

// Load has to fail without an entry, and also with an entry whose SSD UUID belongs to no known
// space.
TEST(FlashCacheLayer, LoadRefusals)
{
    Box();
    Build();
    Volume vol;
    char device[VSPACE_DEVICE_SIZE] = "";
    // No entry: the generic reload passes none when the configuration lacks one.
    const VSPACE_LAYER_ARGS none = Args("/dev/md2", vol.space, nullptr);
    EXPECT_EQ(Row().Load(&none, device), -1);

    // Only the SSD UUID is wrong. The volume side still matches, so EntryOf() finds the entry and
    // the failure comes from Load's own lookup, which goes by UUID and not by /dev/md9.
    Control("entry=uuid-other|/dev/md9|uuid-md2|/dev/md2|/volume1|1|ssd_1\n");
    void *conf = Row().ConfGet();
    const VSPACE_LAYER_ARGS args = Args("/dev/md2", vol.space, EntryOf(conf, vol.space));
    SyslogCapture log;
    // Clears the error state so that the code checked after the call must have been set by Load.
    VLIBCErrorStateSet(0, "", 0);
    EXPECT_EQ(Row().Load(&args, device), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x8100);
    EXPECT_TRUE(log.Contains("No SSD Cache space found, UUID: uuid-other"));
    Row().ConfFree(conf);
}

// Delete asks the cache's statistics which SSD it uses and whether fast_remove is set, and chooses
// its steps from that. The whole call list is compared, so the order of the steps is checked too.
TEST(FlashCacheLayer, DeleteByTheStatistics)
{
    Box();
    Build();
    Volume vol;
    // The SSD cache space's removal belongs to the space deletion; it
    // answers 0 for a path that names no space.
    const bool removes = space_ssd_cache_delete("/dev/md404") == 0;
    // The statistics name an SSD cache space that is gone already.
    struct Case {
        const char *control;
        // Only the calls that differ between the cases; the loop appends the common tail. With
        // fast_remove=1 the setting is first put back to 0, then the cache is unloaded and
        // destroyed; with 0 it is just unloaded.
        std::vector<std::string> calls;
    } cases[] = {
        {"stat_name=/dev/md404\nfast_remove=1\n",
         {"StatGet 6 /dev/mapper/cachedev", "DoSysctls 4 0 /dev/md404 /dev/md2", "Unload /dev/mapper/cachedev",
          "Destroy /dev/md404"}},
        {"stat_name=/dev/md404\nfast_remove=0\n", {"StatGet 6 /dev/mapper/cachedev", "Unload /dev/mapper/cachedev"}},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.control);
        Control(c.control);
        ClearCalls();
        const VSPACE_LAYER_ARGS args = Args("/dev/mapper/cachedev", vol.space, "/dev/md2");
        EXPECT_EQ(Row().Delete(&args), removes ? 0 : -1);
        // The configuration entry goes only after the SSD cache space has been removed. If that
        // removal fails, Delete gives -1 and the entry stays.
        if (removes) c.calls.push_back("ConfigDelete 5 /volume1");
        // The statistics are released last, on success and on failure alike.
        c.calls.push_back("StatFree");
        EXPECT_EQ(Calls(), c.calls);
    }

    // One failing library call per case, in the order in which Delete makes them.
    struct Failure {
        const char *control;
        const char *log;
    } failures[] = {
        {"stat_ret=0\n", "failed to get statistic of flashcache [/dev/mapper/cachedev], ret=0"},
        {"fast_remove=1\nsysctl_ret=-1\n", "failed to set fast_remove to 0 of cache [/dev/md9]"},
        {"unload_ret=-1\n", "failed to unload cache [/dev/mapper/cachedev]"},
        {"fast_remove=1\ndestroy_ret=-1\n", "failed to destory cache [/dev/md9]"},
    };
    for (const Failure &f : failures) {
        SCOPED_TRACE(f.log);
        Control(f.control);
        ClearCalls();
        const VSPACE_LAYER_ARGS args = Args("/dev/mapper/cachedev", vol.space, "/dev/md2");
        SyslogCapture log;
        EXPECT_EQ(Row().Delete(&args), -1);
        EXPECT_TRUE(log.Contains(f.log)) << log.Joined();
        const std::vector<std::string> calls = Calls();
        // Only the first case fails to get statistics and so has nothing to free. The others fail
        // later and have to release them exactly once on the way out.
        const bool gotStat = std::string(f.control).find("stat_ret") == std::string::npos;
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "StatFree"), gotStat ? 1 : 0);
        // A failed deletion has to keep the configuration entry, since the cache may still exist.
        for (const std::string &call : calls) EXPECT_EQ(call.rfind("ConfigDelete", 0), std::string::npos);
    }
    SyslogCapture log;
    const VSPACE_LAYER_ARGS missing = Args("/dev/mapper/cachedev", vol.space, nullptr);
    EXPECT_EQ(Row().Delete(&missing), -1);
    EXPECT_TRUE(log.Contains("bad parameters"));
}

// Change rewrites the cache's configuration entry when the volume gets a new reference path or a
// new RAID UUID. The entry is found by its UUID, so that kind of change also removes the entry
// under the old one.
TEST(FlashCacheLayer, ChangeOfReferenceAndUuid)
{
    Box();
    Build();
    Volume vol;
    // Written by hand because no creation runs here; it tells which cache device belongs to
    // uuid-md2, and the UUID change asks the statistics of that device.
    WriteFile(VSPACE_LAYER_STATUS_FILE, "uuid-md2=\"SPACE:/dev/md2,FCACHE:/dev/mapper/cachedev,REFERENCE:/volume1\"\n");
    Control(std::string(kEntry) + "stat_name=/dev/md9\n");

    VSPACE_LAYER_CHANGE change{};
    change.pSpace = vol.space;
    change.flags = VSPACE_CHANGE_REFERENCE;
    change.szNewReference = "/volume5";
    ClearCalls();
    ASSERT_EQ(Row().Change(&change), 0);
    std::vector<std::string> calls = Calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(),
                        "ConfigSet {ssd=/dev/md9 raid=uuid-md2 dev=/dev/md2 ref=/volume5 disks=(null) healthy=0}"),
              calls.end());
    // The configuration is held until the end and released after the new entry has been stored.
    EXPECT_EQ(calls.back(), "ConfigFree");

    // The struct is reused and still carries /volume5, yet the entry expected below has
    // ref=/volume1: the flags decide which fields are read.
    change.flags = VSPACE_CHANGE_UUID;
    change.szCurrentUUID = "uuid-md2";
    change.szNewUUID = "uuid-new";
    ClearCalls();
    {
        SyslogCapture log;
        ASSERT_EQ(Row().Change(&change), 0);
        EXPECT_FALSE(log.Contains("failed to get SSD Space by space path"));
    }
    calls = Calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(),
                        "ConfigSet {ssd=/dev/md9 raid=uuid-new dev=/dev/md2 ref=/volume1 disks=(null) healthy=0}"),
              calls.end());
    // Storing under uuid-new leaves the entry of uuid-md2 behind, so it has to be deleted by its
    // old UUID.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "ConfigDelete 2 uuid-md2"), calls.end());
    // The SSD cache space was found through the cache's statistics.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "StatGet 6 /dev/mapper/cachedev"), calls.end());

    // The same UUID again changes nothing to remove.
    change.szCurrentUUID = "uuid-md2";
    // With equal UUIDs the deletion has to be skipped, or it would remove the very entry just
    // written.
    change.szNewUUID = "uuid-md2";
    ClearCalls();
    ASSERT_EQ(Row().Change(&change), 0);
    calls = Calls();
    for (const std::string &call : calls) EXPECT_EQ(call.rfind("ConfigDelete", 0), std::string::npos) << call;

    // The first two cases set a flag without the field it needs and fail. The third sets a flag
    // this layer has no work for, which is a success.
    struct Bad {
        int flags;
        const char *reference;
        const char *current;
        const char *fresh;
        int result;
        const char *log;
    } bad[] = {
        {VSPACE_CHANGE_REFERENCE, nullptr, nullptr, nullptr, -1, "bad parameters, please provide szNewReferencePath"},
        {VSPACE_CHANGE_UUID, nullptr, "uuid-md2", nullptr, -1,
         "bad parameters, please provide RAID UUID (old: uuid-md2, new: (null))"},
        {0x4, nullptr, nullptr, nullptr, 0, nullptr},
    };
    for (const Bad &b : bad) {
        VSPACE_LAYER_CHANGE c{};
        c.pSpace = vol.space;
        c.flags = b.flags;
        c.szNewReference = b.reference;
        c.szCurrentUUID = b.current;
        c.szNewUUID = b.fresh;
        ClearCalls();
        SyslogCapture badLog;
        EXPECT_EQ(Row().Change(&c), b.result);
        if (b.log) {
            EXPECT_TRUE(badLog.Contains(b.log)) << badLog.Joined();
        }
        // Parameters are checked before the library is touched, so not even the configuration is
        // fetched.
        EXPECT_TRUE(Calls().empty());
    }
    Control("config_ret=-1\n");
    // The path /volume5 is still set, so this request is valid and can fail only on reading the
    // configuration.
    change.flags = VSPACE_CHANGE_REFERENCE;
    SyslogCapture failLog;
    EXPECT_EQ(Row().Change(&change), -1);
    EXPECT_TRUE(failLog.Contains("Failed to get cache config"));
}

// Covers the slots with little logic of their own: permission, support, unloading, liveness and
// the search for an entry.
TEST(FlashCacheLayer, SmallSlots)
{
    Box();
    Build();
    Volume vol;
    // For a volume, action 0 follows the flag and action 4 needs an entry, while 1 and 11 are
    // allowed and 2 is not. Storage pools and SSD caches are refused even with both entry and flag
    // set.
    struct CanDo {
        int type;
        bool entry;
        int action;
        int flag;
        int allowed;
    } canDo[] = {
        {SPACE_TYPE_VOLUME, false, 0, 1, 1},      {SPACE_TYPE_VOLUME, false, 0, 0, 0},
        {SPACE_TYPE_ISCSI_LUN, true, 0, 0, 1},    {SPACE_TYPE_VOLUME, false, 2, 0, 0},
        {SPACE_TYPE_VOLUME, false, 4, 0, 0},      {SPACE_TYPE_VOLUME, true, 4, 0, 1},
        {SPACE_TYPE_VOLUME, false, 1, 0, 1},      {SPACE_TYPE_VOLUME, false, 11, 0, 1},
        {SPACE_TYPE_STORAGE_POOL, true, 1, 1, 0}, {SPACE_TYPE_SSD_CACHE, true, 0, 1, 0},
    };
    // Only its address is used, as an entry pointer that isn't null.
    int dummy = 0;
    for (const CanDo &c : canDo) {
        VSPACE_LAYER_CANDO req{c.type, c.entry ? &dummy : nullptr, c.action, c.flag};
        EXPECT_EQ(Row().CanDo(&req), c.allowed) << c.type << " " << c.action << " " << c.flag;
    }
    EXPECT_EQ(Row().CanDo(nullptr), 0);
    // The row leaves this slot empty, so a caller has to test it before calling.
    EXPECT_EQ(Row().Resize, nullptr);
    EXPECT_EQ(Row().Init(SPACE_TYPE_VOLUME), 0);
    EXPECT_EQ(Row().Extra(), 1);
    EXPECT_EQ(Row().IsSupport(), 1);

    Control("");
    // The third word is unused by both UnLoad and IsAlive, so this one set of arguments serves
    // both.
    const VSPACE_LAYER_ARGS unload = Args("/dev/mapper/cachedev", vol.space, nullptr);
    ClearCalls();
    EXPECT_EQ(Row().UnLoad(&unload), 0);
    EXPECT_EQ(Calls(), std::vector<std::string>{"Unload /dev/mapper/cachedev"});
    Control("unload_ret=-1\n");
    {
        SyslogCapture log;
        EXPECT_EQ(Row().UnLoad(&unload), -1);
        EXPECT_TRUE(log.Contains("failed to unload flashcache /dev/mapper/cachedev"));
    }

    // The library answers 1 for a cache found, 0 for none and -1 for an error. IsAlive gives -1
    // for both of the latter, and only the log tells them apart.
    struct Alive {
        const char *control;
        int result;
        int alive;
        const char *log;
    } alive[] = {
        {"stat_ret=1\n", 0, 1, nullptr},
        {"stat_ret=0\n", -1, 0, "no flashcache found for space [/dev/md2]"},
        {"stat_ret=-1\n", -1, 0, "failed to get statistic of flashcache /dev/mapper/cachedev"},
    };
    for (const Alive &a : alive) {
        Control(a.control);
        ClearCalls();
        int out = 0;
        SyslogCapture log;
        EXPECT_EQ(Row().IsAlive(&unload, &out), a.result);
        EXPECT_EQ(out, a.alive);
        if (a.log) {
            EXPECT_TRUE(log.Contains(a.log));
        }
        const std::vector<std::string> calls = Calls();
        // Statistics are freed only where they were obtained.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "StatFree"), a.result == 0 ? 1 : 0);
    }

    // ConfSearch without a configuration, or with one lacking the space.
    void *entry = nullptr;
    const VSPACE_LAYER_ARGS noConf = Args(vol.space, nullptr, nullptr);
    // A missing configuration counts as "not found" (0), not as an error.
    EXPECT_EQ(Row().ConfSearch(&noConf, &entry), 0);
    // This entry belongs to another volume in UUID, device and path, so nothing in it may match
    // /dev/md2.
    Control("entry=uuid-md9|/dev/md9|uuid-md3|/dev/md3|/volume2|1|ssd_1\n");
    void *conf = Row().ConfGet();
    ASSERT_NE(conf, nullptr);
    const VSPACE_LAYER_ARGS other = Args(vol.space, conf, nullptr);
    EXPECT_EQ(Row().ConfSearch(&other, &entry), 0);
    EXPECT_EQ(entry, nullptr);
    Row().ConfFree(conf);
    Control("config_ret=-1\n");
    SyslogCapture log;
    EXPECT_EQ(Row().ConfGet(), nullptr);
    EXPECT_TRUE(log.Contains("Failed to get cache config"));
}

// Build() is left out, so the slots that need the library have to fail cleanly with -1 when it
// can't be opened.
TEST(FlashCacheLayer, WithoutTheLibrary)
{
    Box();
    Volume vol;
    char device[VSPACE_DEVICE_SIZE] = "";
    // Built by hand because ConfGet can't supply one here. The paths are string literals, so this
    // entry must never be given to ConfFree.
    FLASH_CACHE_ENTRY entry{};
    entry.szSsdPath = const_cast<char *>("/dev/md9");
    entry.szDevPath = const_cast<char *>("/dev/md2");
    const VSPACE_LAYER_ARGS create = Args("/dev/md2", vol.space, &entry);
    const VSPACE_LAYER_ARGS layer = Args("/dev/mapper/cachedev", vol.space, "/dev/md2");
    SyslogCapture log;
    EXPECT_EQ(Row().Create(&create, device), -1);
    EXPECT_TRUE(log.Contains("Failed to dlopen [VEMOFlashCacheCreate] of [/lib/libvemoflashcache.so]"));
    EXPECT_EQ(Row().Delete(&layer), -1);
    EXPECT_EQ(Row().UnLoad(&layer), -1);
    int alive = 0;
    EXPECT_EQ(Row().IsAlive(&layer, &alive), -1);
    EXPECT_EQ(Row().ConfGet(), nullptr);
    VSPACE_LAYER_CHANGE change{VSPACE_CHANGE_REFERENCE, vol.space, nullptr, nullptr, "/volume2"};
    EXPECT_EQ(Row().Change(&change), -1);
    // A creation without an entry never needs the library.
    const VSPACE_LAYER_ARGS bare = Args("/dev/md2", vol.space, nullptr);
    EXPECT_EQ(Row().Create(&bare, device), 0);
    EXPECT_STREQ(device, "");
}

// New ids fill the gaps: ssd_1 and ssd_3 are named by entries, so asking for three gives ssd_2,
// ssd_4 and ssd_5.
TEST(FlashCacheLayer, SsdCacheIdsNotNamedByACache)
{
    Box();
    Build();
    Control("entry=a|/dev/md9|b|/dev/md2|/volume1|1|ssd_1\nentry=c|/dev/md8|d|/dev/md3|/volume2|1|ssd_3\n");
    SzList *names = VLIBCSzListAlloc(256);
    ASSERT_EQ(space_path_unused_get(SPACE_PATH_SSD_CACHE_ID, 3, &names), 0);
    EXPECT_EQ(space_fixtures::Items(names), (std::vector<std::string>{"ssd_2", "ssd_4", "ssd_5"}));
    VLIBCSzListFree(names);
}
