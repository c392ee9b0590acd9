// Deleting a RAID volume: its VG on Debian's lvm2, its arrays on the
// stand-in mdadm (checked with Debian's mdadm -E), its super blocks and the
// map; a PV on a USB disk is not the volume's and stays.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "lvm_fixtures.h"
#include "md_fixtures.h"
#include "space_fixtures.h"
#include "testkit.h"
#include "vemo_lvm.h"
#include "vemo_raid.h"
#include "vemo_space_block.h"
#include "vemo_space_delete.h"

using namespace vemo::test;
using namespace md_fixtures;

namespace {

constexpr unsigned long long MiB = 1ull << 20;

// Returns null unless the array is found (raid_info_get() gives 1). The UUID is read by a separate
// call into the same record. The record ends up in the volume's RAID list, so the test doesn't
// free it by itself.
RAID_INFO *Info(const char *md)
{
    RAID_INFO *info = nullptr;
    if (raid_info_get(md, &info) != 1) return nullptr;
    raid_uuid_get(md, info->szUUID, sizeof info->szUUID);
    return info;
}

}  // namespace

// Builds the stack from the bottom up (images, two mirrors, PVs, VG, LV), describes it in a
// SPACE_INFO, writes the super blocks, then deletes once and checks each layer for traces.
TEST(SpaceDeleteRaid, VolumeGoesDownToItsArraysAndBlocks)
{
    AddLoopDevices();
    InstallMdadmStandin();
    lvm_fixtures::InstallLvm();
    std::string partitions = "major minor  #blocks  name\n\n";
    for (const char *d : {"a", "b", "c", "d"}) {
        // A disk and its partition are separate files here: the 1 MiB image holds the super block,
        // the 64 MiB one the array member.
        WriteImage(std::string("/dev/sd") + d, 1 * MiB);
        WriteImage(std::string("/dev/sd") + d + "3", 64 * MiB);
        // /proc/partitions counts in 1 KiB blocks, so 65536 stands for the 64 MiB of the image.
        partitions += std::string("   8 0 65536 sd") + d + "3\n";
    }
    BindFileOver("/proc/partitions", partitions);
    for (const auto &[md, devs] : std::vector<std::pair<const char *, std::vector<std::string>>>{
             {"/dev/md2", {"/dev/sda3", "/dev/sdb3"}}, {"/dev/md3", {"/dev/sdc3", "/dev/sdd3"}}}) {
        SzList *l = VLIBCSzListAlloc(0);
        for (const std::string &d : devs) VLIBCSzListPush(&l, d.c_str());
        // The request only points to the member list, so the list must outlive raid_create() and
        // is freed after it.
        RAID_CREATE_INFO req{md, nullptr, RAID_LEVEL_1, 0, 2, 0, l, 0};
        ASSERT_EQ(raid_create(&req), 0);
        VLIBCSzListFree(l);
        ASSERT_EQ(lvm_pv_create(md), 0);
    }
    ASSERT_EQ(lvm_fixtures::Lvm("vgcreate vg1 /dev/md2 /dev/md3"), 0);
    // Taking all extents makes the LV span both arrays, so neither PV is idle when the volume is
    // deleted.
    ASSERT_EQ(system("/sbin/lvcreate -l100%VG -n lv vg1 >/dev/null 2>&1"), 0);

    // A USB disk with a PV of its own.
    WriteImage("/tmp/usb.img", 16 * MiB);
    // The loop device must stay attached until the last pvs check, so it lives in the scope of the
    // test.
    LoopDevice usb("/tmp/usb.img");
    ASSERT_TRUE(usb.Ok());
    struct stat st;
    ASSERT_EQ(stat(usb.Path().c_str(), &st), 0);
    // The node gets the loop device's own number, so lvm sees the same storage under a disk name,
    // /dev/sdq.
    ASSERT_EQ(mknod("/dev/sdq", S_IFBLK | 0660, st.st_rdev), 0);
    ASSERT_EQ(lvm_pv_create("/dev/sdq"), 0);

    SPACE_INFO *volume = space_fixtures::Space(SPACE_TYPE_VOLUME, SPACE_DEVICE_RAID, "/dev/vg1/lv", "/volume1");
    RAID_INFO *md2 = Info("/dev/md2"), *md3 = Info("/dev/md3");
    ASSERT_TRUE(md2 && md3);
    volume->pRaidList = space_fixtures::RaidList({md2, md3});
    volume->pVG = space_fixtures::Vg("/dev/vg1", "vg-uuid");
    // Only the two arrays are listed as PVs of the volume; sdq is left out, and that is what must
    // keep it from being wiped.
    VLIBCSzListPush(&volume->pVG->pPVList, "/dev/md2");
    VLIBCSzListPush(&volume->pVG->pPVList, "/dev/md3");
    {
        // Puts a block on all four disks first; otherwise the reads after the delete would give 0
        // even if nothing had been removed.
        VEMO_BLOCK *block = space_block_alloc();
        SPACE_BLOCK_INIT_REQ init{};
        init.pSpace = volume;
        ASSERT_EQ(space_block_init(block, &init), 0);
        ASSERT_EQ(space_block_set(volume, block), 0);
        space_block_free(block);
    }

    ASSERT_EQ(space_delete(volume), 0);

    const std::string vgs = lvm_fixtures::Capture("/sbin/lvm vgs --noheadings -o vg_name 2>/dev/null");
    EXPECT_EQ(vgs.find("vg1"), std::string::npos) << vgs;
    EXPECT_FALSE(Exists("/dev/vg1/lv"));
    for (const char *md : {"/sys/block/md2", "/sys/block/md3"}) EXPECT_FALSE(Exists(md)) << md;
    for (const char *part : {"/dev/sda3", "/dev/sdb3", "/dev/sdc3", "/dev/sdd3"}) {
        // mdadm reports a missing superblock on stderr, so both streams are captured.
        const std::string e = ShellOutput(std::string(kDebianMdadm) + " -E " + part + " 2>&1");
        EXPECT_NE(e.find("No md superblock detected"), std::string::npos) << part << ": " << e;
    }
    for (const char *disk : {"/dev/sda", "/dev/sdb", "/dev/sdc", "/dev/sdd"}) {
        VEMO_BLOCK *block = space_block_alloc();
        EXPECT_EQ(space_disk_block_get(disk, block), 0) << disk;
        space_block_free(block);
    }
    const std::string pvs = lvm_fixtures::Capture("/sbin/lvm pvs --noheadings -o pv_name 2>/dev/null");
    // Both directions count: the foreign PV is still listed, while no array is left as a PV.
    EXPECT_NE(pvs.find("/dev/sdq"), std::string::npos) << pvs;
    EXPECT_EQ(pvs.find("/dev/md"), std::string::npos) << pvs;
    // The map must still be written, with its root element, but without the deleted array.
    const std::string map = ReadFile("/tmp/space/space_mapping.xml").value_or("");
    EXPECT_NE(map.find("<spaces"), std::string::npos) << map;
    EXPECT_EQ(map.find("md2"), std::string::npos) << map;
    // space_delete() leaves the record to its caller, who frees it here.
    space_info_free(volume);
}
