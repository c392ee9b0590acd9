// The mounted volumes of the box from its spaces and the mount table, over
// tmpfs mounts that play the volumes.
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>

#include <string>
#include <vector>

#include "../spaces/md_fixtures.h"
#include "../devices/ebox_fixtures.h"
#include "testkit.h"
#include "vemo_fs.h"
#include "vemo_space.h"
#include "vemo_volume.h"
#include "vlibc_error.h"

using vemo::test::MountTmpfs;
using vemo::test::SyslogCapture;

// The storage spaces of the fixture box: a space map, md arrays in sysfs,
// two expansion units and the layer status file.
namespace {

void Remount(const char *path, unsigned long flags)
{
    ASSERT_EQ(mount(nullptr, path, nullptr, MS_REMOUNT | flags, nullptr), 0) << path;
}

std::vector<int> Numbers(const VEMOVOLINFOLIST *list)
{
    std::vector<int> n;
    for (; list; list = list->next) n.push_back(list->volNum);
    return n;
}

// Internal bays sda to sdf; an expansion unit on sdg holding sdga and sdgb.
void WriteDisks()
{
    ebox_fixtures::SupportUnits();
    vemo::test::WriteFile("/etc.defaults/vemoinfo.conf",
                          "internalportcfg=\"0x3f\"\nesataportcfg=\"0xc0\"\nusbportcfg=\"0x30000\"\n");
    vemo::test::WriteFile("/tmp/eunitseq", "eunitseq=\"sdgb\"\n");
    ebox_fixtures::Chip c;
    c.host = 3;
    c.deviceid = ebox_fixtures::DeviceIdOf("ZK12B");
    c.unique = "ZK12B";
    c.sataHost = c.portNo = "1";
    c.disks = {"/dev/sdga", "/dev/sdgb"};
    ebox_fixtures::WriteChip(c);
    ebox_fixtures::SetAnswers(3, {{0x900, 0x20u}});
}

md_fixtures::Array Md(int num, std::vector<md_fixtures::Member> members, int raidDisks = 2)
{
    md_fixtures::Array a;
    a.num = num;
    a.raidDisks = raidDisks;
    a.members = std::move(members);
    return a;
}

std::string Raid(const std::string &md)
{
    return "<raid path=\"" + md + "\" uuid=\"u-" + md.substr(5) + "\" level=\"raid1\" version=\"1.2\">\n</raid>\n";
}

// A volume over one array, or with `vg` a volume over a VG of one array.
std::string Volume(const std::string &path, const std::string &reference, const std::string &md,
                   const std::string &vg = "")
{
    const std::string device = vg.empty()
                                   ? (md.empty() ? "" : Raid(md))
                                   : "<lvm path=\"" + vg +
                                         "\" uuid=\"vg-u\" designed_pv_counts=\"1\" status=\"normal\" "
                                         "total_size=\"4194304\" free_size=\"0\" pe_size=\"4194304\">\n<raids>\n" +
                                         Raid(md) + "</raids>\n</lvm>\n";
    return "<space path=\"" + path + "\" reference=\"" + reference + "\" >\n<device>\n" + device +
           "</device>\n<reference>\n<volume path=\"" + reference + "\" dev_path=\"" + path +
           "\">\n</volume>\n</reference>\n</space>\n";
}

void WriteMap(const std::string &spaces)
{
    vemo::test::WriteFile("/tmp/space/space_mapping.xml",
                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<spaces>\n" + spaces + "</spaces>\n");
}

}  // namespace

TEST(VolumeMountVolInfo, InternalVolumesFromTheirSpaces)
{
    MountTmpfs("/volume1", 4 << 20, "/dev/vg1/lv");
    MountTmpfs("/volume3", 8 << 20, "/dev/md4");
    MountTmpfs("/volume5", 1 << 20, "/dev/md5");
    Remount("/volume5", MS_RDONLY);
    // md4 lies in the box and the unit; md6 under vg1 carries an SSD cache
    // layer; md3 is not mounted; md2 is crashed; md5 in the unit is degraded.
    WriteDisks();
    md_fixtures::WriteArray(Md(4, {{"sda3", "in_sync", "0"}, {"sdga3", "in_sync", "1"}}));
    md_fixtures::WriteArray(Md(6, {{"sdb5", "in_sync", "0"}, {"sdc5", "in_sync", "1"}}));
    md_fixtures::WriteArray(Md(3, {{"sdd3", "in_sync", "0"}, {"sde3", "in_sync", "1"}}));
    md_fixtures::WriteArray(Md(2, {{"sdf3", "faulty", "0"}}, 4));
    md_fixtures::WriteArray(Md(5, {{"sdgb3", "in_sync", "0"}}));
    WriteMap(Volume("/dev/md4", "/volume3", "/dev/md4") + Volume("/dev/vg1/lv", "/volume1", "/dev/md6", "/dev/vg1") +
             Volume("/dev/md3", "/volume2", "/dev/md3") + Volume("/dev/md2", "/volume4", "/dev/md2") +
             Volume("/dev/md5", "/volume5", "/dev/md5"));
    vemo::test::WriteFile("/tmp/vspace_layer.status",
                          "vg-u=\"SPACE:/dev/vg1/lv,FCACHE:/dev/mapper/cachedev1,REFERENCE:/volume1\"\n");
    MountTmpfs("/volume4", 1 << 20, "/dev/md2");

    VEMOVOLINFOLIST *list = volume_mount_vol_info_enum(0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Numbers(list), (std::vector<int>{1, 2, 3, 4, 5}));
    const VEMOVOLINFOLIST *v1 = list, *v2 = v1->next, *v3 = v2->next, *v4 = v3->next, *v5 = v4->next;
    EXPECT_STREQ(v1->szDevice, "/dev/mapper/cachedev1");  // the top layer's device
    EXPECT_STREQ(v1->szMountPath, "/volume1");
    EXPECT_EQ(v1->volType, VOLUME_TYPE_INTERNAL);
    EXPECT_EQ(v1->containerType, SPACE_CONTAINER_INTERNAL);
    EXPECT_EQ(v1->mounted, 1);
    EXPECT_EQ(v1->usable, 1);
    EXPECT_EQ(v1->ullTotal, 4u << 20);
    EXPECT_EQ(v1->fsType, FS_TYPE_EXT3);  // tmpfs reports as the ext family
    EXPECT_STREQ(v2->szDevice, "/dev/md3");
    EXPECT_EQ(v2->mounted, 0);
    EXPECT_EQ(v2->usable, 0);
    EXPECT_EQ(v2->fsType, -1);
    EXPECT_EQ(v2->ullTotal, 0u);
    EXPECT_EQ(v3->containerType, SPACE_CONTAINER_MIXED);
    EXPECT_EQ(v3->usable, 1);
    // Crashed space: mounted but not usable; read-only mount: not usable.
    EXPECT_EQ(v4->mounted, 1);
    EXPECT_EQ(v4->usable, 0);
    EXPECT_EQ(v5->mounted, 1);
    EXPECT_EQ(v5->usable, 0);
    volume_mount_vol_info_free(list);

    list = volume_mount_vol_info_enum(1);
    EXPECT_EQ(Numbers(list), std::vector<int>{3});
    volume_mount_vol_info_free(list);

    // Only first with internal and USB kinds: the internal volume alone.
    list = volume_mount_vol_all_enum(1, VOLUME_TYPE_INTERNAL | VOLUME_TYPE_USB);
    EXPECT_EQ(Numbers(list), std::vector<int>{3});
    volume_mount_vol_info_free(list);
    list = volume_mount_vol_all_enum(0, 0);
    EXPECT_EQ(Numbers(list).size(), 5u);
    volume_mount_vol_info_free(list);

    // The volume of a path, and whether it can be written.
    VEMOVOLINFOLIST node;
    memset(&node, 0, sizeof node);
    ASSERT_EQ(volume_mount_vol_info_get("/volume3/share/dir", &node), 0);
    EXPECT_EQ(node.volNum, 3);
    EXPECT_EQ(node.next, nullptr);
    EXPECT_STREQ(node.szDevice, "/dev/md4");
    EXPECT_EQ(volume_mount_vol_info_get("/volume3", nullptr), 0);
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(volume_mount_vol_info_get("/volume9/x", &node), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_NO_DEVICE);
    EXPECT_EQ(volume_is_writable("/volume1/share"), 1);
    EXPECT_EQ(volume_is_writable("/volume2/share"), 0);
    EXPECT_EQ(volume_is_writable("/volume4"), 0);
    EXPECT_EQ(volume_is_writable("/volume5/a"), 0);
}

TEST(VolumeMountVolInfo, BrokenSpaceListGivesNoList)
{
    WriteDisks();
    md_fixtures::WriteArray(Md(2, {{"sda3", "in_sync", "0"}, {"sdb3", "in_sync", "1"}}));
    md_fixtures::WriteArray(Md(3, {{"sdc3", "in_sync", "0"}, {"sdd3", "in_sync", "1"}}));
    WriteMap(Volume("/dev/md2", "/volume1", "/dev/md2") + Volume("/dev/md3", "/volumes/data", "/dev/md3"));
    SyslogCapture log;
    EXPECT_EQ(volume_mount_vol_info_enum(0), nullptr);
    EXPECT_TRUE(log.Contains("Failed to parse volume path: /volumes/data")) << log.Joined();
    // A device name too long for the list is no device of it.
    WriteMap(Volume("/dev/" + std::string(40, 'd'), "/volume1", ""));
    EXPECT_EQ(volume_mount_vol_info_enum(0), nullptr);
    // A map that cannot be read gives no list.
    vemo::test::WriteFile("/tmp/space/space_mapping.xml", "<spaces><space>");
    EXPECT_EQ(volume_mount_vol_info_enum(0), nullptr);
    EXPECT_TRUE(log.Contains("failed to enum volume info"));
}

TEST(VolumeMountVolInfo, ExternalVolumesFromTheMountTable)
{
    MountTmpfs("/volumeUSB1/usbshare1-2", 2 << 20, "/dev/sdq2");
    MountTmpfs("/volumeUSB2", 2 << 20, "/dev/sdr");

    VEMOVOLINFOLIST node;
    memset(&node, 0, sizeof node);
    ASSERT_EQ(volume_mount_vol_info_get("/volumeUSB1/usbshare1-2/photos", &node), 0);
    EXPECT_EQ(node.volNum, 1);
    EXPECT_EQ(node.volType, VOLUME_TYPE_USB);
    EXPECT_EQ(node.containerType, VOLUME_CONTAINER_EXTERNAL);
    EXPECT_STREQ(node.szMountPath, "/volumeUSB1/usbshare1-2");
    EXPECT_STREQ(node.szDevice, "/dev/sdq2");
    EXPECT_EQ(node.mounted, 1);
    EXPECT_EQ(node.usable, 1);
    EXPECT_EQ(node.ullTotal, 2u << 20);

    // No mount at the share folder: the volume root is taken.
    memset(&node, 0, sizeof node);
    ASSERT_EQ(volume_mount_vol_info_get("/volumeUSB2/usbshare", &node), 0);
    EXPECT_STREQ(node.szMountPath, "/volumeUSB2");
    EXPECT_STREQ(node.szDevice, "/dev/sdr");
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(volume_mount_vol_info_get("/volumeUSB3/usbshare3-1", &node), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_NO_DEVICE);
    EXPECT_EQ(volume_mount_vol_info_get("/volumeUSB1/usbshare1-2", nullptr), -1);
    EXPECT_EQ(volume_mount_vol_info_get("volumeUSB1", &node), -1);

    EXPECT_EQ(volume_is_writable("/volumeUSB1/usbshare1-2/a"), 1);
    Remount("/volumeUSB1/usbshare1-2", MS_RDONLY);
    EXPECT_EQ(volume_is_writable("/volumeUSB1/usbshare1-2/a"), 0);

    SyslogCapture log;
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(volume_is_writable("/tmp/x"), 0);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_NOT_VOLUME);
    EXPECT_TRUE(log.Contains("Fail to parse volume path from [/tmp/x]"));
    EXPECT_EQ(volume_is_writable("/volumeUSB3/usbshare3-1"), 0);
    EXPECT_TRUE(log.Contains("Fail to get mount volume info of path [/volumeUSB3/usbshare3-1]. [0x0600 "))
        << log.Joined();
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(volume_is_writable(nullptr), 0);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
}
