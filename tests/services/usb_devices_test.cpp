// USB device nodes of the hot-plug tables, USB devices of the kernel's
// device list and USB backup disks.
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ext_fixtures.h"
#include "private/vemo_run.h"
#include "testkit.h"
#include "vemo_fs.h"
#include "vemo_usb.h"
#include "vlibc_error.h"

using namespace vemo::test;

namespace {

// sdq and usb1 have nodes, sdz has none; "x" is too short to be a node.
void WriteUsbTab()
{
    WriteFile("/tmp/usbtab",
              "sdq=/proc/bus/usb/001/003\n"
              "sdz=/proc/bus/usb/001/009\n"
              "lp0=/proc/bus/usb/001/004\n"
              "ip0=/proc/bus/usb/001/005\n"
              "x=/proc/bus/usb/001/006\n"
              "\n"
              "usb1=/proc/bus/usb/001/001\n");
    // Empty plain files do for nodes. Printer and network names need none: lp0 and ip0 get no file
    // here and are listed all the same.
    WriteFile("/dev/sdq", "");
    WriteFile("/dev/usb1", "");
}

// The buffer starts with an array of pointers to names further on in the same buffer. The names
// are copied, so the result outlives it; `n` must not exceed the count usb_dev_enum returned.
std::vector<std::string> Listed(void *buf, int n)
{
    std::vector<std::string> out;
    char **rgsz = static_cast<char **>(buf);
    for (int i = 0; i < n; ++i) out.emplace_back(rgsz[i]);
    return out;
}

// Each name takes its characters, a NUL and one pointer. With 8-byte pointers sdq and usb1 need 12
// + 13 = 25 bytes.
int Needed(const std::vector<std::string> &names)
{
    int n = 0;
    for (auto &s : names) n += static_cast<int>(s.size() + 1 + sizeof(char *));
    return n;
}

}  // namespace

TEST(UsbDevEnum, ClassMasksCountAndFill)
{
    WriteUsbTab();
    // Names come in the order of the table, not of the mask's classes: with disks and printers lp0
    // stands between sdq and usb1. sdz is left out for want of a node and x for its length, and
    // OTHER adds nothing to the printers.
    const struct {
        int mask;
        std::vector<std::string> names;
    } cases[] = {
        {USB_DEV_CLASS_DISK, {"sdq", "usb1"}},
        {USB_DEV_CLASS_PRINTER, {"lp0"}},
        {USB_DEV_CLASS_DISK | USB_DEV_CLASS_PRINTER, {"sdq", "lp0", "usb1"}},
        {USB_DEV_CLASS_NET, {"ip0"}},
        {USB_DEV_CLASS_PRINTER | USB_DEV_CLASS_NET, {"lp0", "ip0"}},
        {USB_DEV_CLASS_OTHER | USB_DEV_CLASS_PRINTER, {"lp0"}},
    };
    for (auto &c : cases) {
        int needed = -1;
        // The first call has no buffer and only counts; its `needed` then sizes the second call's
        // buffer to the byte, so any extra demand would make that one fail.
        ASSERT_EQ(usb_dev_enum(c.mask, nullptr, 0, &needed), static_cast<int>(c.names.size())) << c.mask;
        EXPECT_EQ(needed, Needed(c.names)) << c.mask;

        std::vector<char> buf(static_cast<size_t>(needed));
        int filled = -1;
        ASSERT_EQ(usb_dev_enum(c.mask, buf.data(), needed, &filled), static_cast<int>(c.names.size()));
        EXPECT_EQ(filled, needed);
        EXPECT_EQ(Listed(buf.data(), static_cast<int>(c.names.size())), c.names) << c.mask;
        // The first name ends the buffer; the names lie above the pointers.
        char **rgsz = reinterpret_cast<char **>(buf.data());
        // With 25 bytes sdq lies at 21 to 24, usb1 at 16 to 20 and the two pointers at 0 to 15.
        EXPECT_EQ(rgsz[0] + c.names[0].size() + 1, buf.data() + needed) << c.mask;
    }
    // "sdq" alone: three characters, the NUL and one pointer of this build.
    int needed = 0;
    usb_dev_enum(USB_DEV_CLASS_DISK, nullptr, 0, &needed);
    EXPECT_EQ(needed, Needed({"sdq", "usb1"}));
    EXPECT_EQ(Needed({"sdq"}), sizeof(char *) == 8 ? 12 : 8);
}

TEST(UsbDevEnum, RefusalsShortBufferAndMissingTables)
{
    WriteUsbTab();
    int needed = 0;
    std::vector<char> buf(64);
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(usb_dev_enum(USB_DEV_CLASS_DISK, nullptr, 0, nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    VLIBCErrorStateSetCode(0);
    // OTHER is refused when it is the only class, though it is accepted next to PRINTER in the
    // test above.
    EXPECT_EQ(usb_dev_enum(USB_DEV_CLASS_OTHER, nullptr, 0, &needed), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(usb_dev_enum(USB_DEV_CLASS_DISK, nullptr, 10, &needed), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);

    // One byte short: the second name does not fit.
    const int full = Needed({"sdq", "usb1"});
    SyslogCapture log;
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(usb_dev_enum(USB_DEV_CLASS_DISK, buf.data(), full - 1, &needed), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BUFFER_TOO_SMALL);
    EXPECT_TRUE(log.Contains("not enough memory"));

    // No table: no nodes and no error.
    unlink("/tmp/usbtab");
    VLIBCErrorStateSetCode(0);
    needed = -1;
    EXPECT_EQ(usb_dev_enum(USB_DEV_CLASS_DISK, nullptr, 0, &needed), 0);
    EXPECT_EQ(needed, 0);
    EXPECT_EQ(VLIBCErrorStateCode(), 0);
    EXPECT_EQ(usb_dev_enum(USB_DEV_CLASS_ESATA, nullptr, 0, &needed), 0);
}

TEST(UsbDevEnum, EsataClassReadsTheSataTableAlone)
{
    WriteUsbTab();
    // One name per line, without the = and the path of usbtab. lp1 is not listed either.
    WriteFile("/tmp/satatab", "sdg\nsdh\nlp1\n");
    WriteFile("/dev/sdg", "");  // sdh has no node
    // The ESATA bit wins over DISK: sdq has a node and a usbtab line and still does not appear.
    for (int mask : {USB_DEV_CLASS_ESATA, USB_DEV_CLASS_ESATA | USB_DEV_CLASS_DISK}) {
        int needed = 0;
        std::vector<char> buf(256);
        ASSERT_EQ(usb_dev_enum(mask, buf.data(), static_cast<int>(buf.size()), &needed), 1) << mask;
        EXPECT_EQ(Listed(buf.data(), 1), std::vector<std::string>{"sdg"}) << mask;
    }
}

namespace {

// Three blocks, each opened by its T: line. Device number 3 exists on bus 1 and on bus 2, so only
// both numbers together find the right one. The second block has two I: lines, the third no serial
// and no I: line at all.
const char kDevices[] =
    "T:  Bus=01 Lev=00 Prnt=00 Port=00 Cnt=00 Dev#=  1 Spd=480  MxCh= 6\n"
    "D:  Ver= 2.00 Cls=09(hub  ) Sub=00 Prot=01 MxPS=64 #Cfgs=  1\n"
    "P:  Vendor=1d6b ProdID=0002 Rev= 4.19\n"
    "S:  Manufacturer=Linux 4.19 ehci_hcd\n"
    "S:  Product=EHCI Host Controller\n"
    "S:  SerialNumber=0000:00:1d.0\n"
    "C:* #Ifs= 1 Cfg#= 1 Atr=e0 MxPwr=  0mA\n"
    "I:* If#= 0 Alt= 0 #EPs= 1 Cls=09(hub  ) Sub=00 Prot=00 Driver=hub\n"
    "E:  Ad=81(I) Atr=03(Int) MxPS=   4 Ivl=256ms\n"
    "\n"
    "T:  Bus=01 Lev=01 Prnt=01 Port=02 Cnt=01 Dev#=  3 Spd=480  MxCh= 0\n"
    "D:  Ver= 2.00 Cls=00(>ifc ) Sub=00 Prot=00 MxPS=64 #Cfgs=  1\n"
    "P:  Vendor=05ac ProdID=12a8 Rev= 1.00\n"
    "S:  Manufacturer=Maker From The Device\n"
    "S:  Product=Product From The Device\n"
    "S:  SerialNumber=AB12\n"
    "C:* #Ifs= 2 Cfg#= 1 Atr=80 MxPwr=500mA\n"
    "I:* If#= 0 Alt= 0 #EPs= 2 Cls=08(stor.) Sub=06 Prot=50 Driver=usb-storage\n"
    "I:  If#= 1 Alt= 0 #EPs= 1 Cls=03(HID  ) Sub=01 Prot=02 Driver=usbhid\n"
    "\n"
    "T:  Bus=02 Lev=01 Prnt=01 Port=00 Cnt=01 Dev#=  3 Spd=1.5  MxCh= 0\n"
    "P:  Vendor=0bda ProdID=0129 Rev=39.60\n"
    "S:  Manufacturer=Generic\n"
    "S:  Product=Card Reader\n"
    "C:* #Ifs= 1 Cfg#= 1 Atr=80 MxPwr=500mA\n";

// A vendor starts at the line's beginning and its products follow indented by a tab. The ids are
// hexadecimal in mixed case, 05AC beside 0bda, so a lookup must not depend on case.
const char kUsbMap[] =
    "# USB ID list of the box\n"
    "05AC  Apple, Inc.\n"
    "\t12ab  Another Product\n"
    "\t12A8  Phone\n"
    "0bda  Realtek Semiconductor Corp.\n"
    "\t0111  Reader\n"
    "1d6b  Linux Foundation\n"
    "\t0002  2.0 root hub\n";

void WriteKernelList()
{
    // A tmpfs has to go over /proc/bus first, since files cannot be created in procfs.
    MountTmpfs("/proc/bus", 1 << 20);
    WriteFile("/proc/bus/usb/devices", kDevices);
    WriteFile("/usr/vemo/etc.defaults/usb.map", kUsbMap);
    // sds points to bus 3, device 7, which the list above does not have; ip0 has a value without
    // numbers and lp0 has no line.
    WriteFile("/tmp/usbtab",
              "sdq=/proc/bus/usb/001/003\n"
              "sdr=/proc/bus/usb/002/003\n"
              "usb1=/proc/bus/usb/001/001\n"
              "sds=/proc/bus/usb/003/007\n"
              "ip0=no-numbers\n");
}

}  // namespace

TEST(UsbDevGetInfo, DevicesOfTheKernelList)
{
    WriteKernelList();
    WriteFile("/dev/sdq", "");

    USB_DEV_INFO d;
    // usbtab gives sdq the path 001/003; bus 1 and device 3 select the second block.
    ASSERT_EQ(VEMOUSBDevGetInfo("sdq", &d), 0);
    EXPECT_EQ(d.devClass, USB_DEV_CLASS_DISK);
    EXPECT_EQ(d.busNum, 1);
    EXPECT_EQ(d.level, 1);
    EXPECT_EQ(d.devNum, 3);
    EXPECT_EQ(d.port, 2);
    EXPECT_EQ(d.speed, 480);
    EXPECT_EQ(d.vendorId, 0x05ac);
    EXPECT_EQ(d.productId, 0x12a8);
    EXPECT_EQ(d.numIfs, 2);
    EXPECT_EQ(d.ifClass, 0x08);  // the first interface line
    EXPECT_EQ(d.ifSubClass, 0x06);
    EXPECT_STREQ(d.szDriver, "usb-storage");
    // Names from the ID list, whose ids are upper case.
    EXPECT_STREQ(d.szManufacturer, "Apple, Inc.");
    EXPECT_STREQ(d.szProduct, "Phone");
    EXPECT_STREQ(d.szSerial, "AB12");
    EXPECT_STREQ(d.szUniqueId, "05ac:12a8:AB12");

    // Complete at the end of the list without an interface line; the other
    // devices' interface lines reset what was read (no serial of sdq's).
    ASSERT_EQ(VEMOUSBDevGetInfo("sdr", &d), 0);
    EXPECT_EQ(d.busNum, 2);
    // Spd=1.5 keeps only its whole part.
    EXPECT_EQ(d.speed, 1);
    EXPECT_EQ(d.ifClass, 0);
    EXPECT_EQ(d.ifSubClass, 0);
    EXPECT_EQ(d.numIfs, 1);
    EXPECT_STREQ(d.szDriver, "");
    EXPECT_STREQ(d.szManufacturer, "Realtek Semiconductor Corp.");
    EXPECT_STREQ(d.szProduct, "Card Reader");  // product not listed: the device's name
    EXPECT_STREQ(d.szSerial, "");
    // Without a serial the id stays empty rather than holding vendor and product alone.
    EXPECT_STREQ(d.szUniqueId, "");

    // The Linux root hub keeps the names of its S: lines.
    ASSERT_EQ(VEMOUSBDevGetInfo("usb1", &d), 0);
    EXPECT_EQ(d.devClass, USB_DEV_CLASS_DISK);
    EXPECT_EQ(d.ifClass, 0x09);
    EXPECT_STREQ(d.szManufacturer, "Linux 4.19 ehci_hcd");
    EXPECT_STREQ(d.szProduct, "EHCI Host Controller");
    // The serial has colons of its own, so the id cannot be taken apart by counting them from the
    // end.
    EXPECT_STREQ(d.szUniqueId, "1d6b:0002:0000:00:1d.0");

    // Usable on its own with the numbers.
    ASSERT_EQ(usb_dev_get_info("lp3", &d, 1, 3), 0);
    EXPECT_EQ(d.devClass, USB_DEV_CLASS_PRINTER);
    EXPECT_EQ(usb_dev_get_info("sdq", &d, 4, 1), -1);  // no such device
}

TEST(UsbDevGetInfo, NodesThatCannotBeDescribed)
{
    WriteKernelList();
    USB_DEV_INFO d;
    SyslogCapture log;
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VEMOUSBDevGetInfo(nullptr, &d), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);

    // The two ways a lookup of the numbers fails: no line for the node, and a line whose value has
    // no bus and device in it. Two messages are logged for each, the particular one and the
    // caller's with the node's name.
    const struct {
        const char *node;
        const char *logged;
    } cases[] = {
        {"lp0", "fail to get the value for key [lp0]"},
        {"ip0", "format error, szValue = [no-numbers]"},
    };
    for (auto &c : cases) {
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(VEMOUSBDevGetInfo(c.node, &d), -1) << c.node;
        EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER) << c.node;
        EXPECT_TRUE(log.Contains(c.logged)) << c.node;
        EXPECT_TRUE(log.Contains(std::string("VEMOUSBDevGetInfo: get devnum & busnum for [") + c.node + "]"));
    }
    // Numbers recorded, device gone from the kernel's list.
    EXPECT_EQ(VEMOUSBDevGetInfo("sds", &d), -1);

    // Without the kernel's list.
    unlink("/proc/bus/usb/devices");
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(VEMOUSBDevGetInfo("sdq", &d), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_OPEN);
}

TEST(UsbDevLookup, NamesFromTheIdList)
{
    WriteFile("/usr/vemo/etc.defaults/usb.map", kUsbMap);
    char v[128], p[128];
    // A known vendor is enough for 0. The search for product 9999 must not run past the next
    // vendor line, and its name stays empty. An unknown vendor gives -1.
    const struct {
        unsigned long vendor, product;
        int result;
        const char *vendorName, *productName;
    } cases[] = {
        {0x05ac, 0x12ab, 0, "Apple, Inc.", "Another Product"},
        {0x05AC, 0x12a8, 0, "Apple, Inc.", "Phone"},
        {0x0bda, 0x9999, 0, "Realtek Semiconductor Corp.", ""},  // the vendor's products end
        {0x1d6b, 0x0002, 0, "", ""},                             // root hubs are not looked up
        {0x1234, 0x0001, -1, "", ""},
    };
    for (auto &c : cases) {
        v[0] = p[0] = '\0';
        EXPECT_EQ(usb_dev_lookup(c.vendor, v, sizeof v, c.product, p, sizeof p), c.result) << c.vendor;
        EXPECT_STREQ(v, c.vendorName) << c.vendor;
        EXPECT_STREQ(p, c.productName) << c.vendor;
    }
    // Names are cut to the buffers.
    char small[6];
    // Six bytes hold five characters and the NUL. Cutting a name is no failure.
    EXPECT_EQ(usb_dev_lookup(0x05ac, small, sizeof small, 0x12a8, p, sizeof p), 0);
    EXPECT_STREQ(small, "Apple");
    EXPECT_EQ(usb_dev_lookup(0x05ac, nullptr, 0, 0x12a8, p, sizeof p), -1);
    EXPECT_EQ(usb_dev_lookup(0x05ac, v, -1, 0x12a8, p, sizeof p), -1);

    unlink("/usr/vemo/etc.defaults/usb.map");
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(usb_dev_lookup(0x05ac, v, sizeof v, 0x12a8, p, sizeof p), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_OPEN);
}

namespace {

// `type` is the suffix of the mkfs tool, so ext3 or ext4. -F makes it accept a target that is no
// block device. An ASSERT that fails leaves only this helper; the calling test goes on.
void MakeExtPartition(const std::string &type)
{
    disk_fixtures::MakeImage("/dev/sdq1", 8 << 20);
    ASSERT_EQ(vemo::RunCommand({"mkfs." + type, "-q", "-F", "/dev/sdq1"}), 0);
}

}  // namespace

TEST(UsbBackupDisk, PreparedDisksAndOthers)
{
    // Of the disks tried, those with the tag, a start at sector 16065 and type b, 7 or 83 pass.
    // For b and 7 the type alone decides; for 83 the file system found in the partition comes
    // first, then defaultfs, then reiserfs. A defaultfs of vfat stores -1 while the call still
    // returns 0. An fsType of 99 is the value set before the call, left alone; without the tag the
    // type has already been stored when the call fails.
    const struct {
        const char *what;
        std::string script;  // sfdisk input, empty: no partition table
        bool tag;
        std::string part1;      // "ext3", "ext4", "rs2fs" or "" (partition 1 image)
        std::string defaultfs;  // empty: no defaultfs setting
        int result, fsType;
    } cases[] = {
        {"FAT32", "start=16065, type=b", true, "", "", 0, FS_TYPE_VFAT},
        {"NTFS", "start=16065, type=7", true, "", "", 0, FS_TYPE_NTFS},
        {"FAT32 over an ext4 partition", "start=16065, type=b", true, "ext4", "", 0, FS_TYPE_VFAT},
        {"Linux ext3", "start=16065, type=83", true, "ext3", "", 0, FS_TYPE_EXT3},
        {"Linux ext4", "start=16065, type=83", true, "ext4", "", 0, FS_TYPE_EXT4},
        {"Linux reiserfs tag", "start=16065, type=83", true, "rs2fs", "ext4", 0, FS_TYPE_REISERFS},
        {"Linux, defaultfs ext4", "start=16065, type=83", true, "", "ext4", 0, FS_TYPE_EXT4},
        {"Linux, no defaultfs", "start=16065, type=83", true, "", "", 0, FS_TYPE_REISERFS},
        {"Linux, defaultfs vfat", "start=16065, type=83", true, "", "vfat", 0, -1},
        {"start 2048", "start=2048, type=b", true, "", "", -1, 99},
        {"no tag", "start=16065, type=b", false, "", "", -1, FS_TYPE_VFAT},
        {"FAT32 LBA type", "start=16065, type=c", true, "", "", -1, 99},
        {"no signature", "", true, "", "", -1, 99},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The previous row's image would otherwise be probed for this one.
        unlink("/dev/sdq1");
        ext_fixtures::WritePortConfig(c.defaultfs.empty() ? "" : "defaultfs=\"" + c.defaultfs + "\"\n");
        ext_fixtures::MakeDisk("sdq");
        if (!c.script.empty()) ext_fixtures::Partition("sdq", c.script);
        if (c.tag) ext_fixtures::WriteBackupTag("sdq");
        if (c.part1 == "ext3" || c.part1 == "ext4") {
            MakeExtPartition(c.part1);
        } else if (c.part1 == "rs2fs") {
            disk_fixtures::MakeImage("/dev/sdq1", 1 << 20);
            // The reiserfs superblock lies 64 KiB into the partition and its magic at byte 52,
            // hence 65588. The row sets defaultfs to ext4, so REISERFS can only come from this
            // mark.
            disk_fixtures::WriteAt("/dev/sdq1", 65536 + 52, "VeMoRs2Fs");
        }
        unsigned char sector[512];
        int fsType = 99;
        EXPECT_EQ(usbbkp_is_dev_bkp_disk("/dev/sdq", sector, &fsType), c.result);
        EXPECT_EQ(fsType, c.fsType);
        // The mark check looks at the tag alone: it passes for the row starting at 2048, which is
        // no backup disk.
        EXPECT_EQ(usbbkp_mark_check("/dev/sdq", sector), c.tag ? 0 : -1);
        if (c.tag) {
            EXPECT_STREQ(reinterpret_cast<char *>(sector), "U6S5B4B3K2P1M0G");
        }
    }
}

TEST(UsbBackupDisk, UnreadableDisk)
{
    unsigned char sector[512];
    int fsType = 99;
    SyslogCapture log;
    // No /dev/sdq was made here. fsType keeps its 99, so after a read error the caller has no type
    // to use.
    EXPECT_EQ(usbbkp_is_dev_bkp_disk("/dev/sdq", sector, &fsType), -1);
    EXPECT_TRUE(log.Contains("VEMOReadOneSectorFromDev failed. szDevPath=[/dev/sdq], errno=[0x0900]"));
    EXPECT_EQ(fsType, 99);
    EXPECT_EQ(usbbkp_is_dev_bkp_disk("/dev/sdq", nullptr, &fsType), -1);
    EXPECT_EQ(usbbkp_is_dev_bkp_disk("/dev/sdq", sector, nullptr), -1);
    EXPECT_EQ(usbbkp_mark_check("/dev/sdq", sector), -1);
}
