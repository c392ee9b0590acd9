// SSD cache sizing and the SSD cache space of a cached volume, over a
// /proc/meminfo fixture and the fake flash-cache library.
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "flashcache_fake.h"
#include "md_fixtures.h"
#include "testkit.h"
#include "vemo_flashcache.h"
#include "vemo_vspace.h"
#include "vlibc_error.h"

using namespace vemo::test;
using namespace flashcache_fake;

namespace {

// Capacities, rooms and device sizes in these tests are bytes built from this unit, while the
// memory figures and the results of flash_cache_size_get are KiB. 10 * kGiB on one side therefore
// matches 10485760 on the other.
const uint64_t kGiB = 1ull << 30;

// /proc/meminfo of a box with `totalKiB` of memory of which `freeKiB` is
// free (buffers and cache 0).
void Memory(unsigned long long totalKiB, unsigned long long freeKiB)
{
    BindFileOver("/proc/meminfo", "MemTotal:       " + std::to_string(totalKiB) +
                                      " kB\nMemFree:        " + std::to_string(freeKiB) +
                                      " kB\nBuffers:               0 kB\n"
                                      "Cached:                0 kB\nSwapCached:            0 kB\n");
}

// A sparse regular file of `bytes` standing for a block device.
void Device(const std::string &path, uint64_t bytes)
{
    // The file has to exist before truncate can give it a length. The length is a hole without
    // disk blocks, so a device of 200 GiB fits on a small disk.
    WriteFile(path, "");
    // A failed ASSERT returns from this helper alone: the calling test is marked as failed but
    // runs on with a device of the wrong size.
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(bytes)), 0);
}

// An SSD cache space on /dev/md9 caching /volume1 (on /dev/md2).
void SsdCacheSpace()
{
    WriteFile("/etc.defaults/vemoinfo.conf", "internalportcfg=\"0xff\"\nesataportcfg=\"0x0\"\nusbportcfg=\"0x0\"\n");
    md_fixtures::Array a;
    a.num = 9;
    // Two members, both in sync, agree with the raid1 level that the mapping below gives for the
    // same /dev/md9. Change the array and the mapping together.
    a.members = {{"sdc1", "in_sync", "0"}, {"sdd1", "in_sync", "1"}};
    md_fixtures::WriteArray(a);
    // The cached volume stands behind the "@ssd_cache:" prefix of the reference. The path must
    // stay /dev/md9, because the tests find the space by that name, either directly or through the
    // name in the fake's statistics.
    WriteFile("/tmp/space/space_mapping.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<spaces>\n"
              "<space path=\"/dev/md9\" reference=\"@ssd_cache:/volume1\" >\n<device>\n"
              "<raid path=\"/dev/md9\" uuid=\"uuid-md9\" level=\"raid1\" version=\"1.2\">\n</raid>\n"
              "</device>\n<reference>\n</reference>\n</space>\n</spaces>\n");
}

}  // namespace

// The expected room is the capacity less what is in use, for example 20 GiB - 5 GiB = 15 GiB. It
// drops to 0, with allowed 0, when the rest is below the smallest room or when too little memory
// is free.
TEST(SsdCacheRoom, MemoryCapacityAndSettings)
{
    // The budget is total memory divided by a factor: 2 GiB / 4 = 512 MiB by default, 2 GiB / 8 =
    // 256 MiB when set to 8. Free memory must reach total / 10, or total / 5 when set: 2097152 /
    // 10 = 209715.2 KiB, so 209716 passes and 209715 does not, and 2097152 / 5 = 419430.4 puts the
    // other edge between 419430 and 419431. The configured minimum counts as bytes: 1073741824 is
    // 1 GiB, so a capacity of 2 GiB is enough there.
    struct Case {
        const char *what;
        unsigned long long freeKiB;  // of 2 GiB
        uint64_t capacity;           // what the library can index
        uint64_t inUse;
        const char *settings;  // /etc/vemoinfo.conf, nullptr: none
        uint64_t budget;       // asked of the library
        uint64_t room;
        int allowed;
    } cases[] = {
        {"room is the capacity", 1048576, 20 * kGiB, 0, nullptr, 512ull << 20, 20 * kGiB, 1},
        {"part in use", 1048576, 20 * kGiB, 5 * kGiB, nullptr, 512ull << 20, 15 * kGiB, 1},
        {"below the smallest room", 1048576, 10 * kGiB - 1, 0, nullptr, 512ull << 20, 0, 0},
        {"exactly the smallest room", 1048576, 10 * kGiB, 0, nullptr, 512ull << 20, 10 * kGiB, 1},
        {"caches fill the capacity", 1048576, 20 * kGiB, 20 * kGiB, nullptr, 512ull << 20, 0, 0},
        {"caches beyond the capacity", 1048576, 20 * kGiB, 30 * kGiB, nullptr, 512ull << 20, 0, 0},
        // 204.8 MiB is a tenth of 2 GiB.
        {"free memory just enough", 209716, 20 * kGiB, 0, nullptr, 512ull << 20, 20 * kGiB, 1},
        {"free memory short", 209715, 20 * kGiB, 0, nullptr, 512ull << 20, 0, 0},
        {"factors and minimum set", 419431, 2 * kGiB, 0,
         "mem_for_cache_factor=\"8\"\nfree_mem_threshold_factor=\"5\"\nmin_cache_size_gb=\"1073741824\"\n",
         256ull << 20, 2 * kGiB, 1},
        {"free below a fifth", 419430, 2 * kGiB, 0, "free_mem_threshold_factor=\"5\"\n", 512ull << 20, 0, 0},
        {"zero settings use the defaults", 1048576, 20 * kGiB, 0,
         "mem_for_cache_factor=\"0\"\nmin_cache_size_gb=\"0\"\n", 512ull << 20, 20 * kGiB, 1},
    };
    Build();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Memory(2097152, c.freeKiB);
        // A row without settings has to remove the file, or the factors of an earlier row would
        // still apply to it.
        if (c.settings) WriteFile("/etc/vemoinfo.conf", c.settings);
        else remove("/etc/vemoinfo.conf");
        // The sizes are unsigned, so 20 GiB of capacity with 30 GiB in use would wrap to a huge
        // room if simply subtracted. The row "caches beyond the capacity" pins the answer to 0.
        Control("capacity=" + std::to_string(c.capacity) + "\nin_use=" + std::to_string(c.inUse) + "\n");
        ClearCalls();
        // Start values that no row expects show that the call writes both results, also when it
        // refuses a cache. A refusal still returns 0; -1 is kept for sizings that could not be
        // made.
        uint64_t room = 12345;
        int allowed = 7;
        ASSERT_EQ(space_ssd_cache_size_evaluate(&room, &allowed), 0);
        EXPECT_EQ(room, c.room);
        EXPECT_EQ(allowed, c.allowed);
        ASSERT_FALSE(Calls().empty());
        // Checked on refused rows too: the library is asked for its capacity even when free memory
        // is short.
        EXPECT_EQ(Calls()[0], "CountByMemSize " + std::to_string(c.budget) + " 4096");
        // Takes this row's fixture off again, so that bindings do not pile up on /proc/meminfo
        // from row to row.
        umount("/proc/meminfo");
    }
}

TEST(SsdCacheRoom, Failures)
{
    // Half of the memory is free, well over the tenth needed, so the failures below come from the
    // library or the arguments and not from the memory check.
    Memory(2097152, 1048576);
    uint64_t room = 0;
    int allowed = 0;
    {
        // Build has not run yet, so the library cannot be opened. The missing factor is logged as
        // well, but by itself it is no failure: the default stands in for it, as the sizing rows
        // without a settings file show.
        SyslogCapture log;
        EXPECT_EQ(space_ssd_cache_size_evaluate(&room, &allowed), -1);
        EXPECT_TRUE(log.Contains("Failed to dlopen [VEMOFlashCacheCountByMemSize] of [/lib/libvemoflashcache.so]"));
        EXPECT_TRUE(log.Contains("Fail to get [mem_for_cache_factor] from [/etc/vemoinfo.conf]"));
    }
    VLIBCErrorStateSet(0, "", 0);
    EXPECT_EQ(space_ssd_cache_size_evaluate(nullptr, &allowed), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);

    Build();
    struct Case {
        const char *control;
        const char *log;
    } cases[] = {
        {"count_ret=-1\ncapacity=99999999999\n", "VEMOFlashCacheCountByMemSize fail"},
        {"capacity=99999999999\nsize_ret=-2\n", "Fail to get total cache size"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.log);
        Control(c.control);
        SyslogCapture log;
        EXPECT_EQ(space_ssd_cache_size_evaluate(&room, &allowed), -1);
        EXPECT_TRUE(log.Contains(c.log));
    }
}

TEST(FlashCacheLoader, HandleAndSymbols)
{
    void *handle = nullptr;
    // Clearing the error state first proves that the code checked afterwards was set by this call
    // and is not left over from an earlier one.
    VLIBCErrorStateSet(0, "", 0);
    // With no open handle there is nothing to search and no path to open one from, so a null path
    // is a bad parameter here. Once the handle is open, the same null path is accepted.
    EXPECT_EQ(space_flashcache_sym_get(&handle, nullptr, "VEMOFlashCacheUnload"), nullptr);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    EXPECT_EQ(space_flashcache_sym_get(nullptr, VEMO_FLASHCACHE_LIB_PATH, "VEMOFlashCacheUnload"), nullptr);
    EXPECT_EQ(space_flashcache_sym_get(&handle, VEMO_FLASHCACHE_LIB_PATH, nullptr), nullptr);
    {
        SyslogCapture log;
        VLIBCErrorStateSet(0, "", 0);
        EXPECT_EQ(space_flashcache_sym_get(&handle, VEMO_FLASHCACHE_LIB_PATH, "VEMOFlashCacheUnload"), nullptr);
        EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_OPEN);
        EXPECT_TRUE(log.Contains("Failed to dlopen [/lib/libvemoflashcache.so], errno="));
        EXPECT_EQ(handle, nullptr);
    }

    // This library lacks the named symbol, so opening succeeds and the look-up fails, which gives
    // a different error code from a failed open.
    Build({"VEMOFlashCacheDestroy"});
    {
        SyslogCapture log;
        VLIBCErrorStateSet(0, "", 0);
        EXPECT_EQ(space_flashcache_sym_get(&handle, VEMO_FLASHCACHE_LIB_PATH, "VEMOFlashCacheDestroy"), nullptr);
        EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_UNEXPECTED);
        EXPECT_TRUE(log.Contains("Failed to dlsym, errno="));
        // The failed look-up leaves no handle behind, so the caller has nothing to close and the
        // next call must pass the path again.
        EXPECT_EQ(handle, nullptr);
    }
    void *unload = space_flashcache_sym_get(&handle, VEMO_FLASHCACHE_LIB_PATH, "VEMOFlashCacheUnload");
    ASSERT_NE(unload, nullptr);
    ASSERT_NE(handle, nullptr);
    void *kept = handle;
    // Later look-ups reuse the open handle without a path.
    EXPECT_NE(space_flashcache_sym_get(&handle, nullptr, "VEMOFlashCacheLoad"), nullptr);
    // A missing symbol costs the caller nothing when the handle was already open: it stays as it
    // was and the caller still has to close it. Dropping it here would break other users of the
    // same handle.
    EXPECT_EQ(space_flashcache_sym_get(&handle, nullptr, "VEMOFlashCacheDestroy"), nullptr);
    EXPECT_EQ(handle, kept);
    space_flashcache_close(handle);
    space_flashcache_close(nullptr);
}

// The result is the smallest of the configured cap, the two device sizes and the room that memory
// allows, in KiB. With a cap of 100 GiB, devices of 200 and 50 GiB and a room of 20 GiB it is 20 *
// 1048576 = 20971520.
TEST(FlashCacheSize, CapDevicesAndMemoryRoom)
{
    Device("/dev/md2", 50 * kGiB);
    Device("/dev/md9", 200 * kGiB);
    Memory(2097152, 1048576);
    Build();
    struct Case {
        const char *what;
        const char *defaults;  // /etc.defaults/vemoinfo.conf
        uint64_t capacity;     // of the library's memory budget
        uint64_t kib;
    } cases[] = {
        {"cap below both", "max_cache_gb=\"10\"\n", 1000 * kGiB, 10485760},
        {"cached volume smallest", "max_cache_gb=\"100\"\n", 1000 * kGiB, 52428800},
        {"no cap", "", 1000 * kGiB, 52428800},
        {"memory room smallest", "max_cache_gb=\"100\"\n", 20 * kGiB, 20971520},
        {"no memory room", "max_cache_gb=\"100\"\n", 5 * kGiB, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile("/etc.defaults/vemoinfo.conf", c.defaults);
        Control("capacity=" + std::to_string(c.capacity) + "\n");
        EXPECT_EQ(flash_cache_size_get("/dev/md9", "/dev/md2"), c.kib);
    }
    // The cached device is named last; an SSD smaller than it bounds the size.
    Control("capacity=" + std::to_string(1000 * kGiB) + "\n");
    EXPECT_EQ(flash_cache_size_get("/dev/md2", "/dev/md9"), 52428800u);
    {
        SyslogCapture log;
        EXPECT_EQ(flash_cache_size_get("/dev/md9", "/dev/md404"), 0u);
        EXPECT_TRUE(log.Contains("Failed to get size of [/dev/md404]"));
    }
    // A sizing that cannot ask the library keeps the device bound.
    Control("count_ret=-1\n");
    SyslogCapture log;
    // A failed evaluation differs from a successful one that finds no room: the first leaves the
    // 50 GiB device bound in force, the second gives 0.
    EXPECT_EQ(flash_cache_size_get("/dev/md9", "/dev/md2"), 52428800u);
    EXPECT_TRUE(log.Contains("Fail to evaluate cache size"));
}

TEST(SsdCacheInfo, SsdSpaceByCacheOrByPath)
{
    SsdCacheSpace();
    SPACE_INFO *out = nullptr;

    // Named directly, the library is not needed at all.
    SPACE_SSD_CACHE_QUERY direct{};
    direct.szSsdSpacePath = "/dev/md9";
    ASSERT_EQ(space_ssd_cache_info_get(&direct, &out), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_STREQ(out->szPath, "/dev/md9");
    EXPECT_EQ(out->type, SPACE_TYPE_SSD_CACHE);
    space_info_free(out);
    // Reset after the free, so that the null checks on the failing queries below cannot trip over
    // this old pointer.
    out = nullptr;

    Build();
    // The look-up goes in steps: this line leads from /volume1 to the FCACHE device, the
    // statistics of that device name the SSD device, and the space is then found by that name.
    WriteFile(VSPACE_LAYER_STATUS_FILE,
              "uuid-md2=\"SPACE:/dev/md2,FCACHE:/dev/mapper/cachedev_0,REFERENCE:/volume1\"\n");
    Control("stat_name=/dev/md9\n");
    SPACE_SSD_CACHE_QUERY byReference{};
    byReference.szReference = "/volume1";
    ASSERT_EQ(space_ssd_cache_info_get(&byReference, &out), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_STREQ(out->szPath, "/dev/md9");
    space_info_free(out);
    out = nullptr;
    EXPECT_EQ(Calls(), (std::vector<std::string>{"StatGet 6 /dev/mapper/cachedev_0", "StatFree"}));

    struct Case {
        const char *what;
        const char *reference;
        const char *spacePath;
        const char *control;
        const char *log;
    } cases[] = {
        {"space without a line", nullptr, "/dev/md3", "", "failed to get layer path of [/dev/md3] or []"},
        {"statistics fail", "/volume1", nullptr, "stat_ret=-1\n",
         "failed to get status of flashcache [/dev/mapper/cachedev_0]"},
        {"SSD space gone", nullptr, "/dev/md2", "stat_name=/dev/md8\n",
         "failed to get SSD space [/dev/md8] of flashcache, ret=0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Control(c.control);
        ClearCalls();
        SPACE_SSD_CACHE_QUERY q{};
        q.szReference = c.reference;
        q.szSpacePath = c.spacePath;
        SyslogCapture log;
        EXPECT_EQ(space_ssd_cache_info_get(&q, &out), -1);
        EXPECT_EQ(out, nullptr);
        EXPECT_TRUE(log.Contains(c.log)) << log.Joined();
        // Statistics handed out always go back.
        const std::vector<std::string> calls = Calls();
        // No calls means that the look-up ended before the library, and stat_ret=-1 means that
        // nothing was handed out. In both cases a StatFree would be wrong, so the expected count
        // is 0.
        const bool gotStat = !calls.empty() && std::string(c.control).find("stat_ret=-1") == std::string::npos;
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "StatFree"), gotStat ? 1 : 0);
    }

    // An empty reference counts as not given, which leaves the query with nothing to search by.
    SPACE_SSD_CACHE_QUERY empty{};
    empty.szReference = "";
    SyslogCapture log;
    EXPECT_EQ(space_ssd_cache_info_get(&empty, &out), -1);
    EXPECT_EQ(space_ssd_cache_info_get(&direct, nullptr), -1);
    EXPECT_TRUE(log.Contains("bad parameters"));
}
