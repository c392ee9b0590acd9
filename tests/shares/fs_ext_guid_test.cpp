// The GUID and partition number behind a volume of a USB or eSATA disk.
#include <string.h>

#include "testkit.h"
#include "vemo_fs.h"
#include "vlibc_error.h"

using namespace vemo::test;

namespace {

// Checks how a path on an external volume leads to its disk's GUID and a partition number.
// WriteFixtures comes first in both tests, for the port masks and the two GUID tables; a tmpfs is
// then mounted under a chosen device name, because the lookup runs from path to mount, device and
// table row. The call gives 1 when found, 0 for a disk that is not external and -1 on failure, and
// part starts at -1 so that an untouched output shows.
void WriteFixtures()
{
    // Bit n of a mask stands for the nth disk letter from a: 0xf covers sda to sdd, 0x40 (bit 6)
    // is sdg, and 0x30000 (bits 16 and 17) is sdq and sdr.
    WriteFile("/etc.defaults/vemoinfo.conf",
              "internalportcfg=\"0xf\"\nesataportcfg=\"0x40\"\nusbportcfg=\"0x30000\"\n");
    WriteFile("/tmp/usbguidtab", "sdq=USB-GUID-Q\n");
    WriteFile("/tmp/esataguidtab", "sdg=SATA-GUID-G\n");
}

}  // namespace

TEST(FSExtDevGuid, UsbAndEsataVolumes)
{
    WriteFixtures();
    MountTmpfs("/volumeUSB1/usbshare", 0, "/dev/sdq1");
    MountTmpfs("/volumeSATA1/satashare", 0, "/dev/sdg");
    MakeDirs("/volumeUSB1/usbshare/photos");

    char guid[64] = "";
    int part = -1;
    ASSERT_EQ(fs_ext_dev_guid_part_num_get("/volumeUSB1/usbshare/photos", guid, sizeof(guid), &part), 1);
    EXPECT_STREQ(guid, "USB-GUID-Q");
    EXPECT_EQ(part, 1);

    // Without this reset the 1 of the USB call could be mistaken for a result; /dev/sdg has no
    // trailing digit, so 0 is expected.
    part = -1;
    ASSERT_EQ(fs_ext_dev_guid_part_num_get("/volumeSATA1/satashare", guid, sizeof(guid), &part), 1);
    EXPECT_STREQ(guid, "SATA-GUID-G");
    EXPECT_EQ(part, 0);

    // An internal volume has no GUID.
    part = -1;
    EXPECT_EQ(fs_ext_dev_guid_part_num_get("/volume1/share", guid, sizeof(guid), &part), 0);
    EXPECT_EQ(part, -1);
}

TEST(FSExtDevGuid, Failures)
{
    WriteFixtures();
    MountTmpfs("/volumeUSB2/usbshare", 0, "/dev/sdr1");  // no GUID recorded
    MountTmpfs("/volumeUSB3/usbshare", 0, "/dev/sda1");  // an internal disk
    char guid[64];
    int part = -1;
    SyslogCapture log;
    EXPECT_EQ(fs_ext_dev_guid_part_num_get("/volumeUSB2/usbshare", guid, sizeof(guid), &part), -1);
    EXPECT_TRUE(log.Contains("Failed to get GUID of sdr from /tmp/usbguidtab"));
    EXPECT_EQ(part, -1);
    EXPECT_EQ(fs_ext_dev_guid_part_num_get("/volumeUSB3/usbshare", guid, sizeof(guid), &part), 0);
    EXPECT_EQ(fs_ext_dev_guid_part_num_get("/volumeUSB4/usbshare", guid, sizeof(guid), &part), -1);
    EXPECT_TRUE(log.Contains("Fail to get mount volume info of [/volumeUSB4/usbshare]"));
    EXPECT_EQ(fs_ext_dev_guid_part_num_get("/tmp", guid, sizeof(guid), &part), -1);
    EXPECT_TRUE(log.Contains("Fail to parse volume path of [/tmp]"));
    // The failures above may have left a code behind, so it is cleared before the zero-size buffer
    // is tried.
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(fs_ext_dev_guid_part_num_get("/volumeUSB2/usbshare", guid, 0, &part), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
}
