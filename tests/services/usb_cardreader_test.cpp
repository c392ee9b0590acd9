// Card readers among the USB disks: the flag file of the device and the
// reader's port prefix.
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "plant.h"
#include "testkit.h"
#include "vemo_usb.h"

using namespace vemo::test;

namespace {

// /sys/block/<name>/device as a link into a device tree below `port`.
void LinkDevice(const std::string &name, const std::string &port)
{
    const std::string target = "/sys/devices/pci0000:00/" + port + "/host7/target7:0:0/7:0:0:0";
    MakeDirs(target);
    MakeDirs("/sys/block/" + name);
    ASSERT_EQ(symlink(target.c_str(), ("/sys/block/" + name + "/device").c_str()), 0) << name;
}

}  // namespace

TEST(UsbIsCardreader, FlagFileAndReaderPortPrefix)
{
    WriteFile("/sys/block/sdq/device/vemo_cardreader", "1\n");
    WriteFile("/sys/block/sdr/device/vemo_cardreader", "0\n");
    LinkDevice("sds", "usb2/2-1");
    LinkDevice("sdt", "usb2/2-2");
    LinkDevice("sdu", "usb2/2-1/2-1.4");
    EXPECT_EQ(usb_is_cardreader(nullptr), 0);

    const struct {
        const char *table;          // nullptr: no /tmp/cardreader
        std::vector<int> expected;  // sdq sdr sds sdt sdu
    } cases[] = {
        {"/devices/pci0000:00/usb2/2-1\n", {1, 0, 1, 0, 1}},
        // Only a newline is stripped: the last character of a line without
        // one is part of the prefix.
        {"/devices/pci0000:00/usb2/2-1", {1, 0, 1, 0, 1}},
        {"/devices/pci0000:00/usb2/2-1/2-1.4\nsecond line\n", {1, 0, 0, 0, 1}},
        // A line holding only a newline names no reader.
        {"\n", {1, 0, 0, 0, 0}},
        {"", {1, 0, 0, 0, 0}},
        {nullptr, {1, 0, 0, 0, 0}},
    };
    for (auto &c : cases) {
        if (c.table) WriteFile("/tmp/cardreader", c.table);
        else unlink("/tmp/cardreader");
        std::vector<int> got;
        for (const char *d : {"sdq", "sdr", "sds", "sdt", "sdu"}) got.push_back(usb_is_cardreader(d));
        EXPECT_EQ(got, c.expected) << (c.table ? c.table : "(none)");
    }
    EXPECT_EQ(usb_is_cardreader("sdx"), 0);  // no sysfs entry
}

// The table is in /tmp: whatever a user put at its name first (their own
// file naming their disk's port, a link to a root file that does, a FIFO
// that would block the reader) is not read.
TEST(UsbIsCardreader, TableNotRootsOwnIsIgnored)
{
    LinkDevice("sds", "usb2/2-1");
    const char kPrefix[] = "/devices/pci0000:00/usb2/2-1\n";
    const char kVictim[] = "/tmp/victim";
    for (const Plant &plant : Plants()) {
        SCOPED_TRACE(plant.what);
        RemoveTree(USB_CARDREADER_TABLE);
        WriteFile(kVictim, kPrefix, 0644);
        ASSERT_TRUE(plant.make(USB_CARDREADER_TABLE, kVictim, kPrefix));
        const int status = RunInChildWithin(5, [] { return usb_is_cardreader("sds") == 0 ? 0 : 1; });
        ASSERT_NE(status, kChildTimedOut);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    // Root's own table is read.
    RemoveTree(USB_CARDREADER_TABLE);
    WriteFile(USB_CARDREADER_TABLE, kPrefix, 0644);
    EXPECT_EQ(usb_is_cardreader("sds"), 1);
}
