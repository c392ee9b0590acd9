// Deleting spaces: pool LVs on Debian's lvm2 over loop-backed arrays, the
// forced removal of what lvremove leaves, and the SSD cache records.
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <set>
#include <string>

#include "lvm_fixtures.h"
#include "space_fixtures.h"
#include "testkit.h"
#include "vemo_lvm.h"
#include "vemo_pool_meta.h"
#include "vemo_space_delete.h"
#include "vemo_space_lock.h"
#include "vlibc_error.h"

using namespace vemo::test;
using namespace lvm_fixtures;

namespace {

constexpr unsigned long long MiB = 1ull << 20;

// A storage pool vg1 on a loop-backed /dev/md2 with LVs volume_1 and
// iscsi_2 and its meta area holding a record and the cache keys of each.
class PoolBench {
public:
    // A constructor can't return a result, so any failed step returns early and leaves ok_ false.
    // Each test asserts Ok() before it relies on the pool.
    PoolBench()
    {
        AddLoopDevices();
        InstallLvm();
        WriteFile("/run/vemo_platform/time_scale", "100\n");  // a 10 s lock wait passes in 0.1 s
        md_ = std::make_unique<LoopMd>(2, 96 * MiB);
        if (!md_->Ok() || lvm_pv_create("/dev/md2") != 0 || Lvm("vgcreate vg1 /dev/md2") != 0) return;
        // The three LVs take 24 MiB of the 96 MiB array. The reserved area must exist before its
        // header can be written below.
        for (const char *lv : {"vemo_vg_reserved_area", "volume_1", "iscsi_2"})
            if (system(("/sbin/lvcreate -L 8M -n " + std::string(lv) + " vg1 >/dev/null 2>&1").c_str()) != 0) return;
        std::string header(POOL_META_HEADER_SIZE, '\0');
        memcpy(header.data(), POOL_META_MAGIC, strlen(POOL_META_MAGIC));
        header[67] = 1;  // version 1, count 0, big-endian
        int fd = open("/dev/vg1/vemo_vg_reserved_area", O_WRONLY | O_CLOEXEC);
        if (fd < 0 || pwrite(fd, header.data(), header.size(), 0) != static_cast<ssize_t>(header.size())) return;
        close(fd);
        // Three keys for each of the two LVs, six in all: the LV's own record, its cache mode and
        // its cache UUID. The tests count on these exact names.
        for (const char *lv : {"volume_1", "iscsi_2"}) {
            const std::string name = lv;
            if (!Insert(name, "made by the bench") || !Insert(name + "_cache_mode", "1") ||
                !Insert(name + "_cache_uuid", "cache-uuid-of-" + name))
                return;
        }
        ok_ = true;
    }
    bool Ok() const { return ok_; }

    // Opens and closes the meta area for each key, so no handle stays open while a test deletes
    // LVs. The handle is closed whether or not the insert worked; after a failed open there is
    // none to close.
    static bool Insert(const std::string &key, const std::string &value)
    {
        POOL_META_HANDLE h{};
        POOL_META_OPERATORS ops{};
        if (space_pool_meta_open("/dev/vg1", O_RDWR, &h, &ops) != 0) return false;
        const int rc = ops.insert(&h, key.c_str(), value.c_str());
        space_pool_meta_close(&h);
        return rc == 0;
    }

    // The keys of the meta area, sorted.
    static std::set<std::string> Keys()
    {
        std::set<std::string> keys;
        SzHash *hash = VLIBCSzHashAlloc(4096);
        // A failed enumeration gives an empty set, which the comparisons with expected keys then
        // report.
        if (space_pool_meta_enum("/dev/vg1", &hash) == 0) {
            SzList *list = VLIBCSzListAlloc(1024);
            VLIBCSzHashEnumKey(hash, &list);
            for (const std::string &k : space_fixtures::Items(list)) keys.insert(k);
            VLIBCSzListFree(list);
        }
        VLIBCSzHashFree(hash);
        return keys;
    }

    // The names come one per line, sorted and without lvm's indentation, so a test can compare the
    // whole text, including the final newline.
    static std::string Lvs()
    {
        return Capture("/sbin/lvm lvs --noheadings -o lv_name vg1 2>/dev/null | sort | tr -d ' '");
    }

private:
    // Held by pointer because the array may be set up only after AddLoopDevices() and InstallLvm()
    // have run; a direct member would be built before the constructor's body.
    std::unique_ptr<LoopMd> md_;
    bool ok_ = false;
};

}  // namespace

TEST(SpacePoolLvDelete, RemovesTheLvAndItsMetaKeyUnderTheLock)
{
    PoolBench bench;
    ASSERT_TRUE(bench.Ok());
    ASSERT_EQ(PoolBench::Lvs(), "iscsi_2\nvemo_vg_reserved_area\nvolume_1\n");

    // Held by another process, the lock times out and nothing changes.
    {
        // The child must be a separate process that already holds the lock, which Ready()
        // confirms. The braces end its life before the second delete, which needs the lock free.
        BackgroundChild holder([] { return space_lock(SPACE_LOCK_ACTION_LVM_VG, 0) >= 0 ? 0 : 1; });
        ASSERT_TRUE(holder.Ready());
        SyslogCapture log;
        EXPECT_EQ(space_pool_lv_delete("/dev/vg1", "/dev/vg1/volume_1"), -1);
        EXPECT_TRUE(log.Contains("lock 'storage manager failed, vemoerr=[0x2E00"));
        // The failed call must leave both halves alone, the LV and its key, so that they still
        // match.
        EXPECT_EQ(PoolBench::Lvs(), "iscsi_2\nvemo_vg_reserved_area\nvolume_1\n");
        EXPECT_EQ(PoolBench::Keys().count("volume_1"), 1u);
    }

    ASSERT_EQ(space_pool_lv_delete("/dev/vg1", "/dev/vg1/volume_1"), 0);
    EXPECT_EQ(PoolBench::Lvs(), "iscsi_2\nvemo_vg_reserved_area\n");
    EXPECT_FALSE(Exists("/dev/vg1/volume_1"));
    // Only the LV's own key goes; its cache keys are the cache record's.
    EXPECT_EQ(PoolBench::Keys(), (std::set<std::string>{"iscsi_2", "iscsi_2_cache_mode", "iscsi_2_cache_uuid",
                                                        "volume_1_cache_mode", "volume_1_cache_uuid"}));
    // The lock was given back.
    const int h = space_lock(SPACE_LOCK_ACTION_LVM_VG, 0);
    EXPECT_GE(h, 0);
    space_unlock(h);
}

TEST(SpaceCacheInfoDelete, PoolLvLosesItsCacheKeysOnly)
{
    PoolBench bench;
    ASSERT_TRUE(bench.Ok());
    SPACE_INFO *lun =
        space_fixtures::Space(SPACE_TYPE_ISCSI_LUN, SPACE_DEVICE_RAID, "/dev/vg1/iscsi_2", "/iscsi/lun2", "/dev/vg1");
    lun->pVG = space_fixtures::Vg("/dev/vg1", "vg-uuid");
    // The same device path as the LUN but of the pool type, so only the type can be the reason
    // that no key is removed.
    SPACE_INFO *pool =
        space_fixtures::Space(SPACE_TYPE_STORAGE_POOL, SPACE_DEVICE_RAID, "/dev/vg1/iscsi_2", "", "/dev/vg1");
    EXPECT_EQ(space_cache_info_delete(pool), 0);  // a pool keeps no cache record
    EXPECT_EQ(PoolBench::Keys().size(), 6u);

    ASSERT_EQ(space_cache_info_delete(lun), 0);
    EXPECT_EQ(PoolBench::Keys(),
              (std::set<std::string>{"iscsi_2", "volume_1", "volume_1_cache_mode", "volume_1_cache_uuid"}));
    EXPECT_EQ(space_cache_info_delete(lun), 0);  // keys already gone

    // The path now lies outside /dev/vg1, the VG of the record, so no LV name can be taken from it
    // and the call fails instead of treating the keys as already gone.
    snprintf(lun->szPath, sizeof lun->szPath, "/dev/vgX/iscsi_2");
    SyslogCapture log;
    EXPECT_EQ(space_cache_info_delete(lun), -1);
    EXPECT_TRUE(log.Contains("Fail to parse lv name from [/dev/vgX/iscsi_2]"));
    space_info_free(lun);
    space_info_free(pool);
}

TEST(SpacePoolLvForceRemove, RemovesTheLinkAndTheMapperNodeWithoutAShell)
{
    // The fake dmsetup prints a line and exits with 3. Both must come through: the status as the
    // return value of the removal, the text in the log file.
    FakeToolOptions status3;
    status3.output = "dmsetup says\n";
    status3.status = 3;
    FakeTool dmsetup = InstallFakeTool("/sbin/dmsetup", status3);
    // The link leads to a folder with a file in it, so a removal that followed the link would
    // destroy `keep`.
    WriteFile("/tmp/target/keep", "data");
    ASSERT_EQ(mkdir("/dev/vg1", 0755), 0);
    ASSERT_EQ(symlink("/tmp/target", "/dev/vg1/volume_1"), 0);

    EXPECT_EQ(space_pool_lv_force_remove("/dev/vg1", "volume_1"), 3);
    // The mapper node is named after VG and LV joined by a hyphen: vg1 and volume_1 give
    // vg1-volume_1.
    EXPECT_EQ(dmsetup.CommandLines(), (std::vector<std::string>{"remove /dev/mapper/vg1-volume_1"}));
    EXPECT_FALSE(Exists("/dev/vg1/volume_1"));
    EXPECT_EQ(ReadFile("/tmp/target/keep").value_or(""), "data");  // the link went, not what it named
    EXPECT_EQ(ReadFile("/var/log/dmsetup_remove_log").value_or(""), "dmsetup says\n");

    // The log is not written through a link.
    ASSERT_EQ(unlink("/var/log/dmsetup_remove_log"), 0);
    ASSERT_EQ(symlink("/tmp/elsewhere", "/var/log/dmsetup_remove_log"), 0);
    // Forgets the first run, so the empty call list below proves that dmsetup was not started when
    // the log could not be opened.
    dmsetup.Clear();
    EXPECT_EQ(space_pool_lv_force_remove("/dev/vg1", "volume_1"), -1);
    // The link's target did not exist, so opening the log through the link would have created it.
    EXPECT_FALSE(Exists("/tmp/elsewhere"));
    EXPECT_TRUE(dmsetup.Calls().empty());

    // Arguments that could reach outside the VG folder run nothing.
    ASSERT_EQ(mkdir("/dev/vg1/lv", 0755), 0);
    struct Case {
        const char *vg, *lv;
    };
    // "../vg1" and "lv/.." both resolve to the VG folder itself, and "a/b" goes one level deeper.
    // "/dev/../dev/vg1" names the right folder but is refused for its spelling. Null is refused
    // for either argument.
    for (const Case &c :
         {Case{"/dev/vg1", "../vg1"}, Case{"/dev/vg1", "lv/.."}, Case{"/dev/vg1", "a/b"}, Case{"/dev/vg1", ""},
          Case{"/dev/vg", "lv"}, Case{"/dev/vg1x", "lv"}, Case{"/dev/md2", "lv"}, Case{"/tmp/vg1", "lv"},
          Case{"/dev/../dev/vg1", "lv"}, Case{nullptr, "lv"}, Case{"/dev/vg1", nullptr}}) {
        EXPECT_EQ(space_pool_lv_force_remove(c.vg, c.lv), -1)
            << (c.vg ? c.vg : "NULL") << " " << (c.lv ? c.lv : "NULL");
    }
    // The folder `lv` is real, so its survival shows that the refused calls removed nothing.
    EXPECT_TRUE(Exists("/dev/vg1/lv"));
    EXPECT_TRUE(dmsetup.Calls().empty());
}

TEST(SpaceDelete, VolumeOnAPoolLvGoesWithItsKeysAndLeavesThePool)
{
    PoolBench bench;
    ASSERT_TRUE(bench.Ok());
    SPACE_INFO *volume =
        space_fixtures::Space(SPACE_TYPE_VOLUME, SPACE_DEVICE_RAID, "/dev/vg1/volume_1", "/volume1", "/dev/vg1");
    volume->pVG = space_fixtures::Vg("/dev/vg1", "vg-uuid");
    // Unlike space_pool_lv_delete() alone, the full delete takes the cache keys too: of the six
    // keys only the three of iscsi_2 remain.
    ASSERT_EQ(space_delete(volume), 0);
    EXPECT_EQ(PoolBench::Lvs(), "iscsi_2\nvemo_vg_reserved_area\n");
    EXPECT_EQ(PoolBench::Keys(), (std::set<std::string>{"iscsi_2", "iscsi_2_cache_mode", "iscsi_2_cache_uuid"}));
    // The pool has to survive its volume: md2 is still a PV of vg1. tr squeezes lvm's column
    // padding to single blanks so that the pair can be searched as one text.
    EXPECT_NE(Capture("/sbin/lvm pvs --noheadings -o pv_name,vg_name 2>/dev/null | tr -s ' '").find("/dev/md2 vg1"),
              std::string::npos);
    EXPECT_TRUE(Exists("/tmp/space/space_mapping.xml"));  // the map was rewritten
    space_info_free(volume);
}

TEST(SpaceDelete, PathsNamingNoSpaceAndUnknownTypes)
{
    // No PoolBench runs in this test, so the time scale is set by hand.
    WriteFile("/run/vemo_platform/time_scale", "100\n");
    // A path that names no space counts as already deleted and gives 0; a null argument is an
    // error and gives -1.
    EXPECT_EQ(space_delete_by_path("/volume9"), 0);
    EXPECT_EQ(space_ssd_cache_delete("/dev/md9"), 0);
    EXPECT_EQ(space_delete_by_path(nullptr), -1);
    EXPECT_EQ(space_delete(nullptr), -1);
    // 64 is no known space type: the delete must refuse it and log the number rather than fall
    // back to the steps of another type.
    SPACE_INFO *odd = space_fixtures::Space(64, SPACE_DEVICE_RAID, "/dev/md9", "/volume9");
    SyslogCapture log;
    EXPECT_EQ(space_delete(odd), -1);
    EXPECT_TRUE(log.Contains("unknown space type : 64 of space /dev/md9"));
    // No pVG is set on this record, and a pool can't be taken down without it, so the call fails
    // and names the space in the log.
    SPACE_INFO *pool = space_fixtures::Space(SPACE_TYPE_STORAGE_POOL, SPACE_DEVICE_RAID, "/dev/vg9", "/dev/vg9");
    EXPECT_EQ(space_delete(pool), -1);
    EXPECT_TRUE(log.Contains("space /dev/vg9 has no VG"));
    space_info_free(odd);
    space_info_free(pool);
}
