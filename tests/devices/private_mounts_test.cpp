// The shared mount-table reader and its matching rules.

#include "private/vemo_mounts.h"
#include "testkit.h"

using namespace vemo::test;

// Checks the parsing of mount tables, from a prepared file and from the running process, and then
// the two rules that compare paths and devices with table entries.
TEST(MountTable, ReadsDecodesAndSkipsAufs)
{
    // The doubled backslashes put octal escapes into the file: \040 is a blank, \011 a tab and
    // \134 a backslash. An escape takes exactly three digits, so \0401 is a blank followed by 1.
    // The line with one field is skipped, while the last one counts without its two numbers and
    // newline.
    WriteFile("/tmp/table",
              "/dev/sdq1 /volumeUSB1/usb\\040share\\011tab vfat rw,relatime 0 0\n"
              "none /volume1/@appstore aufs rw 0 0\n"
              "back\\134slash /mnt/a\\0401 tmpfs ro 0 0\n"
              "short-line\n"
              "/dev/md2 /volume1 ext4 rw");
    std::vector<vemo::MountEntry> table;
    ASSERT_TRUE(vemo::ReadMountTable(table, false, "/tmp/table"));
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0].device, "/dev/sdq1");
    EXPECT_EQ(table[0].dir, "/volumeUSB1/usb share\ttab");
    EXPECT_EQ(table[0].type, "vfat");
    EXPECT_EQ(table[0].options, "rw,relatime");
    EXPECT_EQ(table[1].device, "back\\slash");
    EXPECT_EQ(table[1].dir, "/mnt/a 1");
    EXPECT_TRUE(vemo::MountOptionsReadOnly(table[1].options));
    EXPECT_EQ(table[2].dir, "/volume1");
    // The table is replaced, not extended: 4 entries with aufs included, not 3 + 4.
    ASSERT_TRUE(vemo::ReadMountTable(table, true, "/tmp/table"));
    EXPECT_EQ(table.size(), 4u);
    EXPECT_FALSE(vemo::ReadMountTable(table, false, "/tmp/missing"));

    // The real table of this process, with a blank in a mount point.
    MountTmpfs("/volume2/with blank", 0, "src with blank");
    ASSERT_TRUE(vemo::ReadMountTable(table));
    bool found = false;
    for (const vemo::MountEntry &e : table)
        found = found || (e.dir == "/volume2/with blank" && e.device == "src with blank");
    EXPECT_TRUE(found);
}

TEST(MountTable, MatchingRules)
{
    // A match must end at a path component, so /volume10 is not below /volume1. A trailing slash
    // on either side makes no difference.
    struct Below {
        const char *path, *mount;
        bool answer;
    } below[] = {
        {"/volume1", "/volume1", true},
        {"/volume1/a", "/volume1", true},
        {"/volume10", "/volume1", false},
        {"/volume1/", "/volume1", true},
        {"/volume1", "/volume1/", true},
        {"/anything", "/", true},
        {"/", "/", true},
        {"/", "/volume1", false},
        {"", "/", false},
    };
    for (const Below &c : below)
        EXPECT_EQ(vemo::PathIsAtOrBelow(c.path, c.mount), c.answer) << c.path << " " << c.mount;

    // Behind the disk name only digits may follow, so sdqa is a different disk. The name may omit
    // /dev/, but the device may not.
    struct Disk {
        const char *device, *name;
        bool answer;
    } disks[] = {
        {"/dev/sdq", "sdq", true},   {"/dev/sdq1", "sdq", true},   {"/dev/sdq12", "/dev/sdq", true},
        {"/dev/sdqa", "sdq", false}, {"/dev/sdqa1", "sdq", false}, {"sdq1", "sdq", false},
        {"/dev/sd", "sdq", false},   {"/dev/sdq", "", false},
    };
    for (const Disk &c : disks)
        EXPECT_EQ(vemo::MountDeviceIsDisk(c.device, c.name), c.answer) << c.device << " " << c.name;
}
