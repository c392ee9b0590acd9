// Disk information on disks of a simulated box: image files and
// loop-backed block devices at /dev/sdX, sysfs entries and S.M.A.R.T. pages.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <set>

#include "disk_fixtures.h"
#include "testkit.h"
#include "vemo_disk_info.h"
#include "vlibc_error.h"

using namespace vemo::test;
using namespace disk_fixtures;

namespace {

constexpr unsigned long long kGiB = 1ULL << 30;

void TemperatureDisk(const std::string &image, const std::vector<Attr> &attrs)
{
    WriteSmartPage(image, "values", ValuesPage(attrs));
}

// A block-device major that no driver of this kernel owns: opening a node
// of it fails with ENXIO, as an absent disk does.
unsigned FreeBlockMajor()
{
    std::ifstream in("/proc/devices");
    std::string line;
    bool block = false;
    std::set<unsigned> used;
    while (std::getline(in, line)) {
        if (line.rfind("Block devices", 0) == 0) block = true;
        unsigned m;
        if (block && sscanf(line.c_str(), "%u", &m) == 1) used.insert(m);
    }
    for (unsigned m = 240; m < 255; m++)
        if (!used.count(m)) return m;
    return 0;
}

}  // namespace

TEST(DiskInfo, RecordOfAnImageDisk)
{
    WritePortConfig();
    MakeImage("/dev/sdc", kGiB + 100);  // the partial last sector is not counted
    WriteSysBlock("sdc", "WDC WD40EFRX-68N32N0  \n");
    TemperatureDisk("/dev/sdc", {{4, 194, {0x2A, 0, 0, 0, 0, 0}}});

    DISK_INFO *info = nullptr;
    ASSERT_EQ(disk_info_get("/dev/sdc3", &info), 1);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->pathInfo.diskIdx, 3);
    EXPECT_EQ(info->pathInfo.container, 1);
    EXPECT_EQ(info->pathInfo.cnrIdx, 0);
    EXPECT_EQ(info->pathInfo.partNum, 3);
    EXPECT_STREQ(info->szDevPath, "/dev/sdc");
    EXPECT_STREQ(info->szModel, "WDC WD40EFRX-68N32N0  ");
    EXPECT_EQ(info->ullSize, kGiB);
    EXPECT_EQ(info->temperature, 42);
    disk_info_free(info);
    disk_info_free(nullptr);

    // Without a model file or S.M.A.R.T. pages the record is still made.
    MakeImage("/dev/sdd", 4 * kGiB);
    info = nullptr;
    ASSERT_EQ(disk_info_get("sdd", &info), 1);
    EXPECT_STREQ(info->szDevPath, "/dev/sdd");
    EXPECT_STREQ(info->szModel, "");
    EXPECT_EQ(info->ullSize, 4 * kGiB);
    EXPECT_EQ(info->temperature, -1);
    disk_info_free(info);
}

TEST(DiskInfo, LoopBackedDisk)
{
    WritePortConfig();
    AddLoopDevices();
    MakeImage("/tmp/disk.img", 64ULL << 20);
    LoopDevice loop("/tmp/disk.img");
    ASSERT_TRUE(loop.Ok());
    ASSERT_EQ(mknod("/dev/sde", S_IFBLK | 0600, makedev(7, loop.Number())), 0);
    WriteSysBlock("sde", "Loop Disk\n");

    DISK_INFO *info = nullptr;
    EXPECT_EQ(disk_info_get("/dev/sde", &info), 1);
    if (info) {
        EXPECT_EQ(info->ullSize, 64ULL << 20);
        EXPECT_STREQ(info->szModel, "Loop Disk");
        EXPECT_EQ(info->pathInfo.diskIdx, 5);
        // A loop device speaks no ATA: the temperature is unknown, not a failure.
        EXPECT_EQ(info->temperature, -1);
    }
    disk_info_free(info);
    unsigned long long sectors = 0;
    EXPECT_EQ(disk_size_get("/dev/sde", &sectors), 1);
    EXPECT_EQ(sectors, (64ULL << 20) / 512);
    EXPECT_EQ(disk_is_exist("/dev/sde"), 1);
}

TEST(DiskInfo, AbsentAndBadDisks)
{
    WritePortConfig();
    unsigned major = FreeBlockMajor();
    ASSERT_NE(major, 0u);
    ASSERT_EQ(mknod("/dev/sdf", S_IFBLK | 0600, makedev(major, 0)), 0);
    SyslogCapture log;

    DISK_INFO *info = reinterpret_cast<DISK_INFO *>(0x1);
    EXPECT_EQ(disk_info_get("/dev/sdf", &info), 0);  // absent: an answer
    EXPECT_EQ(info, reinterpret_cast<DISK_INFO *>(0x1));
    unsigned long long sectors = 7;
    EXPECT_EQ(disk_size_get("/dev/sdf", &sectors), 0);
    EXPECT_EQ(sectors, 7u);
    EXPECT_EQ(disk_is_exist("/dev/sdf"), 0);
    EXPECT_FALSE(log.Contains("/dev/sdf")) << log.Joined();

    // A node that is missing altogether is a failure.
    EXPECT_EQ(disk_info_get("/dev/sdg", &info), -1);
    EXPECT_TRUE(log.Contains("Failed to open /dev/sdg")) << log.Joined();
    EXPECT_EQ(disk_size_get("/dev/sdg", &sectors), -1);
    EXPECT_EQ(disk_is_exist("/dev/sdg"), 0);
    // Not a disk name of the box.
    MakeImage("/dev/hda", 1 << 20);
    EXPECT_EQ(disk_info_get("/dev/hda", &info), -1);
    EXPECT_TRUE(log.Contains("Failed to parse disk path /dev/hda")) << log.Joined();
    EXPECT_EQ(disk_info_get(nullptr, &info), -1);
    EXPECT_EQ(disk_info_get("/dev/sdc", nullptr), -1);
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(disk_is_exist(nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    EXPECT_EQ(disk_size_get(nullptr, &sectors), -1);
}

TEST(DiskInfo, Temperature)
{
    MakeImage("/dev/sdc", 1 << 20);
    WriteSysBlock("sdc", "Disk\n");
    struct Case {
        std::vector<Attr> attrs;
        int temperature;
    } cases[] = {
        {{{4, 194, {0x2A, 0, 0, 0, 0, 0}}}, 42},
        {{{0, 190, {0x1E, 0, 0, 0, 0, 0}}, {1, 194, {0x2B, 0, 0, 0, 0, 0}}}, 43},
        {{{0, 190, {0x1E, 0x10, 0x32, 0, 0, 0}}}, 30},
        {{{4, 194, {215, 0, 0, 0, 0, 0}}}, 0},  // above 200: no real reading
        {{{4, 194, {200, 0, 0, 0, 0, 0}}}, 200},
        {{{0, 9, {1, 0, 0, 0, 0, 0}}}, -1},
    };
    for (const Case &c : cases) {
        TemperatureDisk("/dev/sdc", c.attrs);
        EXPECT_EQ(disk_temperature_get("/dev/sdc"), c.temperature) << c.temperature;
    }
    EXPECT_EQ(disk_temperature_get(nullptr), -1);

    // A disk whose state is not "running" is not asked at all: S.M.A.R.T.
    // stays off (an enable would have removed the marker).
    WriteSmartText("/dev/sdc", "disabled", "");
    WriteSysBlock("sdc", "Disk\n", "offline\n");
    EXPECT_EQ(disk_device_state_is_running("/dev/sdc"), 0);
    EXPECT_EQ(disk_temperature_get("/dev/sdc"), -1);
    EXPECT_TRUE(Exists("/dev/sdc.smart/disabled"));
    WriteSysBlock("sdc", "Disk\n", "running\n");
    EXPECT_EQ(disk_device_state_is_running("/dev/sdc"), 1);
    EXPECT_EQ(disk_device_state_is_running("/dev/sdx"), 0);
}

TEST(DiskInfo, Model)
{
    MakeImage("/dev/sdc", 1 << 20);
    WriteSysBlock("sdc", "ST4000VN008-2DR166\nsecond line\n");
    char model[128];
    ASSERT_EQ(disk_lnx_disk_get_model("/dev/sdc", model, sizeof model), 0);
    EXPECT_STREQ(model, "ST4000VN008-2DR166");
    char small[5];
    ASSERT_EQ(disk_lnx_disk_get_model("/dev/sdc", small, sizeof small), 0);
    EXPECT_STREQ(small, "ST40");
    WriteFile("/sys/block/sdc/device/model", "");
    EXPECT_EQ(disk_lnx_disk_get_model("/dev/sdc", model, sizeof model), -1);
    EXPECT_EQ(disk_lnx_disk_get_model("/dev/sdy", model, sizeof model), -1);  // no device
    EXPECT_EQ(disk_lnx_disk_get_model("/dev/sdc", model, 0), -1);
}

TEST(DiskInfo, UsbSize)
{
    MakeImage("/dev/sdq", 3 * kGiB + (5 << 20) + 7);
    unsigned long long mb = 99;
    ASSERT_EQ(disk_usb_get_info("sdq", &mb), 0);
    EXPECT_EQ(mb, 3 * 1024ULL + 5);
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(disk_usb_get_info("sdr", &mb), -1);
    EXPECT_EQ(mb, 0u);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_IO);
    EXPECT_EQ(disk_usb_get_info(nullptr, &mb), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
}

TEST(DiskInfo, ReadOneSector)
{
    // Beyond 4 GiB: the offset of sector 8388609 does not fit 32 bits.
    MakeImage("/dev/sda", 5 * kGiB);
    WriteAt("/dev/sda", 0, "first sector");
    WriteAt("/dev/sda", 8388609ULL * 512, "far sector");
    char buf[512];
    ASSERT_EQ(VEMOReadOneSectorFromDev("sda", 0, buf), 0);
    EXPECT_STREQ(buf, "first sector");
    ASSERT_EQ(VEMOReadOneSectorFromDev("/dev/sda", 8388609, buf), 0);
    EXPECT_STREQ(buf, "far sector");

    SyslogCapture log;
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VEMOReadOneSectorFromDev("/dev/sda", 5 * 2097152, buf), -1);  // past the end
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_IO);
    EXPECT_TRUE(log.Contains("VEMOReadOneSectorFromDev(")) << log.Joined();
    EXPECT_TRUE(log.Contains("failed to read device [/dev/sda]")) << log.Joined();
    EXPECT_EQ(VEMOReadOneSectorFromDev("sdb", 0, buf), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_OPEN);
    EXPECT_TRUE(log.Contains("failed to open device [/dev/sdb]")) << log.Joined();
    EXPECT_EQ(VEMOReadOneSectorFromDev(nullptr, 0, buf), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
}

// A device name longer than any path buffer inside is opened whole: the
// device whose name is the cut one is never read instead.
TEST(DiskInfo, LongDeviceNamesAreNotCut)
{
    const std::string cut(200, 'a');
    const std::string name = cut + "b";
    MakeImage("/dev/" + cut, 1 << 20);
    WriteAt("/dev/" + cut, 0, "other disk");
    WriteSysBlock(cut, "OTHER MODEL\n");
    WriteFile("/sys/block/" + cut + "/device/state", "running\n");

    char buf[512];
    EXPECT_EQ(VEMOReadOneSectorFromDev(name.c_str(), 0, buf), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_OPEN);
    unsigned long long mb = 0;
    EXPECT_EQ(disk_usb_get_info(name.c_str(), &mb), -1);
    char model[128];
    EXPECT_EQ(disk_lnx_disk_get_model(("/dev/" + name).c_str(), model, sizeof model), -1);
    EXPECT_EQ(disk_device_state_is_running(("/dev/" + name).c_str()), 0);

    // With the whole name present, it is that device that answers.
    MakeImage("/dev/" + name, 2 << 20);
    WriteAt("/dev/" + name, 0, "this disk");
    ASSERT_EQ(VEMOReadOneSectorFromDev(name.c_str(), 0, buf), 0);
    EXPECT_STREQ(buf, "this disk");
    ASSERT_EQ(disk_usb_get_info(name.c_str(), &mb), 0);
    EXPECT_EQ(mb, 2u);
    // A disk path too long for the record is refused, not cut.
    DISK_INFO *info = nullptr;
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(disk_info_get(("/dev/" + std::string(150, 'c')).c_str(), &info), -1);
    EXPECT_EQ(info, nullptr);
}
