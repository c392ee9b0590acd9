// The box's three layer kinds stacked on one volume: HA replication over
// the fake HA library, an SSD cache over the fake flash-cache library, and
// then a snapshot origin (dmsetup recorded) put between them.
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "flashcache_fake.h"
#include "ha_fake.h"
#include "md_fixtures.h"
#include "space_fixtures.h"
#include "testkit.h"
#include "vemo_snapshot_origin.h"
#include "vemo_vspace.h"
#include "vemo_vspace_snapshot_origin.h"

using namespace vemo::test;

namespace {

const unsigned long long kGiB = 1ull << 30;

void Device(const std::string &path, unsigned long long bytes)
{
    WriteFile(path, "");
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(bytes)), 0);
}

// A box with HA running, snapshot origins switched on and SSD caches
// supported, memory to spare, the volume /volume1 on /dev/md2 (50 GiB), its
// drbd device /dev/drbd3 and an SSD cache space on /dev/md9 (200 GiB).
void Box()
{
    WriteFile("/etc.defaults/vemoinfo.conf",
              "support_ha=\"yes\"\nsupportsnapshot=\"yes\"\nsupport_ssd_cache=\"yes\"\nmax_cache_gb=\"100\"\n"
              "internalportcfg=\"0xff\"\nesataportcfg=\"0x0\"\nusbportcfg=\"0x0\"\n");
    WriteFile("/etc/vemoinfo.conf", "runha=\"yes\"\nenable_snapshot_origin=\"yes\"\n");
    BindFileOver("/proc/meminfo", "MemTotal: 2097152 kB\nMemFree: 1048576 kB\nBuffers: 0 kB\nCached: 0 kB\n");
    md_fixtures::Array a;
    a.num = 9;
    a.members = {{"sdc1", "in_sync", "0"}, {"sdd1", "in_sync", "1"}};
    md_fixtures::WriteArray(a);
    Device("/dev/md9", 200 * kGiB);
    Device("/dev/md2", 50 * kGiB);
    Device("/dev/drbd3", 50 * kGiB);
    WriteFile("/tmp/space/space_mapping.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<spaces>\n"
              "<space path=\"/dev/md9\" reference=\"@ssd_cache:/volume1\" >\n<device>\n"
              "<raid path=\"/dev/md9\" uuid=\"uuid-md9\" level=\"raid1\" version=\"1.2\">\n</raid>\n"
              "</device>\n<reference>\n</reference>\n</space>\n</spaces>\n");
    MakeDirs("/etc/space");
}

std::string Status() { return ReadFile(VSPACE_LAYER_STATUS_FILE).value_or(""); }

bool Has(const std::vector<std::string> &calls, const std::string &call)
{
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

}  // namespace

TEST(LayerStack, ASnapshotOriginGoesBetweenReplicationAndTheCache)
{
    Box();
    ha_fake::BuildFakeLibrary();
    flashcache_fake::Build();
    flashcache_fake::Control("capacity=1099511627776\nentry=uuid-md9|/dev/md9|uuid-md2|/dev/md2|/volume1|0|ssd_1\n");
    FakeToolOptions dmOpt;
    dmOpt.read_stdin = true;
    FakeTool dm = InstallFakeTool(SNAPSHOT_ORIGIN_DMSETUP, dmOpt);

    SPACE_INFO *space = space_fixtures::Space(SPACE_TYPE_VOLUME, SPACE_DEVICE_RAID, "/dev/md2", "/volume1");
    space->pRaidList =
        space_fixtures::RaidList({space_fixtures::Raid("/dev/md2", RAID_LEVEL_1, {"/dev/sda3"}, "uuid-md2")});
    char top[VSPACE_DEVICE_SIZE] = "";

    ASSERT_EQ(virtual_space_create(space, VSPACE_LAYER_HA, nullptr, top, sizeof top), 0);
    EXPECT_STREQ(top, "/dev/drbd3");
    EXPECT_EQ(Status(), "uuid-md2=\"SPACE:/dev/md2,HA:/dev/drbd3,REFERENCE:/volume1\"\n");

    // The cache is built on the drbd device.
    ASSERT_EQ(virtual_space_create(space, VSPACE_LAYER_FCACHE, nullptr, top, sizeof top), 0);
    EXPECT_STREQ(top, "/dev/mapper/cachedev");
    EXPECT_EQ(Status(), "uuid-md2=\"SPACE:/dev/md2,HA:/dev/drbd3,FCACHE:/dev/mapper/cachedev,REFERENCE:/volume1\"\n");
    EXPECT_TRUE(Has(flashcache_fake::Calls(), "Create /dev/md9 /dev/drbd3 52428800 0"));

    // The origin: the cache comes off, the origin goes on the drbd device,
    // and the cache is loaded again on the origin. Replication stays up.
    flashcache_fake::ClearCalls();
    unlink("/tmp/ha.events");
    flashcache_fake::Control("capacity=1099511627776\nentry=uuid-md9|/dev/md9|uuid-md2|/dev/md2|/volume1|1|ssd_1\n");
    ASSERT_EQ(space_snapshot_origin_create(space), 0);
    EXPECT_EQ(Status(),
              "uuid-md2=\"SPACE:/dev/md2,HA:/dev/drbd3,SNAPSHOT_ORG:/dev/mapper/vol1-origin,"
              "FCACHE:/dev/mapper/cachedev,REFERENCE:/volume1\"\n");
    EXPECT_EQ(ReadFile(VSPACE_LAYER_CONF_FILE).value_or(""), Status());
    std::vector<FakeToolCall> dmCalls = dm.Calls();
    ASSERT_EQ(dmCalls.size(), 1u);
    EXPECT_EQ(dmCalls[0].argv, (std::vector<std::string>{SNAPSHOT_ORIGIN_DMSETUP, "create", "vol1-origin"}));
    EXPECT_EQ(dmCalls[0].input, "0 " + std::to_string(50 * kGiB / 512) + " snapshot-origin /dev/drbd3\n");
    const std::vector<std::string> fc = flashcache_fake::Calls();
    const auto unload = std::find(fc.begin(), fc.end(), "Unload /dev/mapper/cachedev");
    const auto load = std::find(fc.begin(), fc.end(), "Load /dev/md9 /dev/mapper/vol1-origin");
    ASSERT_NE(unload, fc.end());
    ASSERT_NE(load, fc.end());
    EXPECT_LT(unload, load);
    EXPECT_FALSE(Exists("/tmp/ha.events"));
    EXPECT_STREQ(space->szSnapOrgDevice, "/dev/mapper/vol1-origin");
    EXPECT_STREQ(space->szTopDevice, "/dev/mapper/cachedev");

    // Taking the origin off again loads the cache back on the drbd device.
    flashcache_fake::ClearCalls();
    dm.Clear();
    ASSERT_EQ(space_snapshot_origin_delete(space), 0);
    EXPECT_EQ(Status(), "uuid-md2=\"SPACE:/dev/md2,HA:/dev/drbd3,FCACHE:/dev/mapper/cachedev,REFERENCE:/volume1\"\n");
    EXPECT_EQ(dm.CommandLines(), (std::vector<std::string>{"remove vol1-origin"}));
    EXPECT_TRUE(Has(flashcache_fake::Calls(), "Load /dev/md9 /dev/drbd3"));
    EXPECT_STREQ(space->szSnapOrgDevice, "");

    space_info_free(space);
    umount("/proc/meminfo");
}
