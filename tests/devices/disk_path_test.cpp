// Disk names and paths: partition numbers, partition names, the fixed
// devices, port containers, parsing and the displayed numbers of external
// disks.
#include <string.h>

#include <functional>
#include <string>

#include "testkit.h"
#include "vemo_disk.h"
#include "vlibc_error.h"

using namespace vemo::test;

namespace {

// Each mask gives one bit to each disk letter, bit 0 for sda: 0x40 is bit 6 and so sdg, 0x30000 is
// bits 16 and 17, sdq and sdr. The text in extra goes after the four port keys.
void WritePortConfig(const std::string &extra = "")
{
    // sda-sdd internal, sdg eSATA, sdq/sdr USB, sdi cache.
    WriteFile("/etc.defaults/vemoinfo.conf",
              "internalportcfg=\"0xf\"\nesataportcfg=\"0x40\"\nusbportcfg=\"0x30000\"\n"
              "cacheportcfg=\"0x100\"\n" +
                  extra);
}

}  // namespace

// Number 0 stands for a path without a partition, and a lone trailing 0 counts as such: /dev/sda0
// keeps its digit in the name, while /dev/sda10 splits into /dev/sda and 10.
TEST(DiskPartitionNum, SplitsNameAndNumber)
{
    struct Case {
        const char *path;
        int number;
        const char *name;
    } cases[] = {
        {"sda", 0, "sda"},
        {"/dev/sda", 0, "/dev/sda"},
        {"/dev/sda0", 0, "/dev/sda0"},
        {"/dev/sda10", 10, "/dev/sda"},
        {"sdga3", 3, "sdga"},
        {"/dev/sdq1", 1, "/dev/sdq"},
        {"/dev/md2", 2, "/dev/md"},
    };
    for (const Case &c : cases) {
        // The junk text makes a call that leaves the buffer unwritten fail the name check.
        char name[32] = "junk";
        EXPECT_EQ(disk_partition_num_get(c.path, name, sizeof(name)), c.number) << c.path;
        EXPECT_STREQ(name, c.name) << c.path;
    }
    char name[32];
    EXPECT_EQ(disk_partition_num_get("", name, sizeof(name)), -1);
    // The name part does not fit the buffer: no number can be told.
    char tiny[4];
    EXPECT_EQ(disk_partition_num_get("/dev/sda1", tiny, sizeof(tiny)), -1);
    // Three bytes would hold sd and its terminator, yet the call has to refuse, so a plain cut at
    // the first digit, as disk_partition_num_remove makes it, is not enough here.
    EXPECT_EQ(disk_partition_num_get("sd05", tiny, 3), -1);
    // A number too large for an int is refused, not read modulo 2^32.
    for (const char *big : {"sda4294967301", "sda2147483648", "sda99999999999999999999999"}) {
        // 4294967301 is 2^32 + 5 and would wrap to partition 5, 2147483648 is one past the largest
        // int, and the last one does not even fit 64 bits.
        EXPECT_EQ(disk_partition_num_get(big, name, sizeof(name)), -1) << big;
    }
    // The largest int itself is still accepted, so the limit is inclusive.
    EXPECT_EQ(disk_partition_num_get("sda2147483647", name, sizeof(name)), 2147483647);
    // The code is cleared first, so the one checked below comes from the call with the null path.
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(disk_partition_num_get(nullptr, name, sizeof(name)), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    EXPECT_EQ(disk_partition_num_get("sda1", name, 0), -1);
}

TEST(DiskPartitionNum, RemoveCutsAtFirstDigitAndNeedsRoom)
{
    char buf[32];
    ASSERT_EQ(disk_partition_num_remove("/dev/sdga3", buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "/dev/sdga");
    ASSERT_EQ(disk_partition_num_remove("sdb12", buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "sdb");
    ASSERT_EQ(disk_partition_num_remove("sdc", buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "sdc");

    SyslogCapture log;
    char exact[9] = "unchangd";  // as long as "/dev/sda"
    // Size 8 equals the length of /dev/sda and leaves no byte for the terminator, so the call
    // refuses and has to keep the old text in place.
    EXPECT_EQ(disk_partition_num_remove("/dev/sda", exact, 8), -1);
    EXPECT_STREQ(exact, "unchangd");
    EXPECT_TRUE(log.Contains("buffer size of szDiskPath should be longer than string length of szPartPath"));
    EXPECT_EQ(disk_partition_num_remove(nullptr, buf, sizeof(buf)), -1);
    EXPECT_EQ(disk_partition_num_remove("sda1", buf, 0), -1);
}

// Both functions take a bare name or a /dev/ path: the name form drops the prefix, the path form
// puts it in front when it is missing.
TEST(DiskPartitionName, NamesAndPaths)
{
    char buf[32];
    ASSERT_EQ(disk_device_partition_name_get("sda", 3, buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "sda3");
    ASSERT_EQ(disk_device_partition_name_get("/dev/sdga", 12, buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "sdga12");
    ASSERT_EQ(disk_device_partition_path_get("/dev/sda", 3, buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "/dev/sda3");
    ASSERT_EQ(disk_device_partition_path_get("sdq", 1, buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "/dev/sdq1");

    SyslogCapture log;
    // Number 0 means the whole disk, so no partition name can be built from it; it is refused with
    // the message that speaks of a bad output buffer.
    EXPECT_EQ(disk_device_partition_name_get("sda", 0, buf, sizeof(buf)), -1);
    EXPECT_TRUE(log.Contains("out put szPartitionPath can not be NULL and path length can't be zero"));
    EXPECT_EQ(disk_device_partition_name_get("/dev/vemoboot", 1, buf, sizeof(buf)), -1);
    EXPECT_TRUE(log.Contains("we don't generate vemoboot partition name here"));
    // The path is built on the partition name, so what the name function refuses fails here too,
    // with a message of its own.
    EXPECT_EQ(disk_device_partition_path_get("vemoboot", 1, buf, sizeof(buf)), -1);
    EXPECT_TRUE(log.Contains("fail to get device partition name"));
    EXPECT_EQ(disk_device_partition_path_get("sda", 1, nullptr, 32), -1);
    EXPECT_EQ(disk_device_partition_name_get(nullptr, 1, buf, sizeof(buf)), -1);
}

// A name or path that does not fit the caller's buffer is a failure, never
// a shorter text: /dev/sdga12 cut to ten bytes would be /dev/sdga1, another
// partition.
TEST(DiskPartitionName, BufferTooSmallForTheResultFails)
{
    // Without RAID the fixed devices are /dev/sda1 and /dev/sda3, the answers the system and data
    // rows expect.
    WriteFile("/etc.defaults/vemoinfo.conf", "supportraid=\"no\"\n");
    struct Case {
        const char *what;
        // Functions with different arguments are wrapped to one shape, buffer and size, so that
        // one loop can try the same sizes on each.
        std::function<int(char *, size_t)> call;
        const char *text;  // the whole answer
    } cases[] = {
        {"name", [](char *b, size_t n) { return disk_device_partition_name_get("/dev/sdga", 12, b, n); }, "sdga12"},
        {"path", [](char *b, size_t n) { return disk_device_partition_path_get("sdga", 12, b, n); }, "/dev/sdga12"},
        {"system", [](char *b, size_t n) { return disk_sys_device_path_get(b, n); }, "/dev/sda1"},
        {"data", [](char *b, size_t n) { return disk_first_data_device_path_get(b, n); }, "/dev/sda3"},
    };
    for (const Case &c : cases) {
        const size_t len = strlen(c.text);
        char buf[32];
        memset(buf, 'x', sizeof buf);
        // Length plus one is the smallest size that may succeed, as the terminator needs a byte.
        ASSERT_EQ(c.call(buf, len + 1), 0) << c.what;
        EXPECT_STREQ(buf, c.text) << c.what;
        // In the path row the text has 11 characters, so the sizes tried are 11, 10 and 2; in 11
        // bytes a plain truncation would leave /dev/sdga1.
        for (size_t n : {len, len - 1, static_cast<size_t>(2)}) {
            memset(buf, 'x', sizeof buf);
            EXPECT_EQ(c.call(buf, n), -1) << c.what << " in " << n << " bytes";
            // A truncating copy would keep n - 1 characters. The buffer may hold no terminator
            // after a failed call, so strnlen stops at n.
            EXPECT_NE(std::string(buf, strnlen(buf, n)), std::string(c.text, n - 1))
                << c.what << " in " << n << " bytes handed back a cut text";
        }
        // One byte is tried apart from the loop: cut to nothing, the text would equal the empty
        // string that a failed call may leave.
        EXPECT_EQ(c.call(buf, 1), -1) << c.what;
    }
}

// A disk name longer than any fixed buffer inside is kept whole: a long
// by-id name with its number, or a failure (0x0100) when the caller's
// buffer is too small, never the name cut short.
TEST(DiskPartitionName, LongDiskNamesAreKeptWhole)
{
    // The path has 52 characters. With the number added, the name without /dev/ takes 48 and the
    // path 53, so both fit the 128 bytes and neither fits the 33 used below.
    const std::string disk = "/dev/disk/by-id/ata-WDC_WD40EFRX-68N32N0_WD-WCC7K0AB";
    char buf[128];
    ASSERT_EQ(disk_device_partition_name_get(disk.c_str(), 3, buf, sizeof(buf)), 0);
    // Just the leading /dev/ is dropped; disk/by-id/ stays part of the name.
    EXPECT_EQ(std::string(buf), disk.substr(5) + "3");
    ASSERT_EQ(disk_device_partition_path_get(disk.c_str(), 3, buf, sizeof(buf)), 0);
    EXPECT_EQ(std::string(buf), disk + "3");

    char small[33];
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(disk_device_partition_name_get(disk.c_str(), 3, small, sizeof(small)), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BUFFER_TOO_SMALL);
    // The failed call leaves an empty string, so a caller that overlooks the result finds no
    // partial name.
    EXPECT_STREQ(small, "");
    EXPECT_EQ(disk_device_partition_path_get(disk.c_str(), 3, small, sizeof(small)), -1);
    EXPECT_STREQ(small, "");
}

// The container numbers are the ones disk_path_parse reports in the tests below: 1 for sda, 8 for
// sdg, 4 for sdq and 32 for sdi.
TEST(DiskPortContainer, MapsPortTypes)
{
    struct Case {
        DISK_PORT_TYPE type;
        int container;  // -1: none
    } cases[] = {
        {DISK_PORT_TYPE_INVALID, -1}, {DISK_PORT_TYPE_INTERNAL, 1}, {DISK_PORT_TYPE_ESATA, 8},
        {DISK_PORT_TYPE_EUNIT, 2},    {DISK_PORT_TYPE_USB, 4},      {DISK_PORT_TYPE_VEMOBOOT, -1},
        {DISK_PORT_TYPE_ISD, -1},     {DISK_PORT_TYPE_CACHE, 32},   {DISK_PORT_TYPE_NONE, -1},
    };
    for (const Case &c : cases) {
        // 99 is no container number, so it shows that a type without a container leaves the output
        // alone.
        int out = 99;
        EXPECT_EQ(disk_port_type_to_container(c.type, &out), c.container < 0 ? -1 : 0) << c.type;
        EXPECT_EQ(out, c.container < 0 ? 99 : c.container) << c.type;
    }
}

TEST(DiskFixedDevices, WithRaid)
{
    // The supportraid key chooses between two sets of fixed devices: md0 and md2 here, sda1 and
    // sda3 when it says no.
    WriteFile("/etc.defaults/vemoinfo.conf", "supportraid=\"yes\"\n");
    char buf[32];
    ASSERT_EQ(disk_sys_device_path_get(buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "/dev/md0");
    ASSERT_EQ(disk_first_data_device_path_get(buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "/dev/md2");
    SyslogCapture log;
    EXPECT_EQ(disk_sys_device_path_get(buf, 0), -1);
    EXPECT_EQ(disk_first_data_device_path_get(nullptr, 32), -1);
    EXPECT_TRUE(log.Contains("out put szDevPath can not be NULL and path length can't be zero"));
}

TEST(DiskFixedDevices, WithoutRaid)
{
    WriteFile("/etc.defaults/vemoinfo.conf", "supportraid=\"no\"\n");
    char buf[32];
    ASSERT_EQ(disk_sys_device_path_get(buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "/dev/sda1");
    ASSERT_EQ(disk_first_data_device_path_get(buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "/dev/sda3");
}

// diskIdx counts letters from 1, so sdc gives 3 and sdz gives 26, while the port masks count bits
// from 0. sdz is in none of the masks and still gets container 1, like an internal disk.
TEST(DiskPathParse, EveryPortKind)
{
    WritePortConfig();
    struct Case {
        const char *path;
        DISK_PATH_INFO info;
    } cases[] = {
        {"/dev/sdc5", {3, 1, 0, 5}}, {"sda", {1, 1, 0, 0}},          {"/dev/sdg", {7, 8, 0, 0}},
        {"sdq1", {17, 4, 0, 1}},     {"/dev/sdr12", {18, 4, 0, 12}}, {"/dev/sdi2", {9, 32, 0, 2}},
        {"sdz", {26, 1, 0, 0}},      {"isd1", {9, 1, 0, 1}},
    };
    for (const Case &c : cases) {
        // The table expects -1 nowhere, so a field that the parser does not fill shows up.
        DISK_PATH_INFO info = {-1, -1, -1, -1};
        ASSERT_EQ(disk_path_parse(c.path, &info), 0) << c.path;
        EXPECT_EQ(info.diskIdx, c.info.diskIdx) << c.path;
        EXPECT_EQ(info.container, c.info.container) << c.path;
        EXPECT_EQ(info.cnrIdx, c.info.cnrIdx) << c.path;
        EXPECT_EQ(info.partNum, c.info.partNum) << c.path;
    }
}

TEST(DiskPathParse, EsataDiskAndRefusals)
{
    // These masks move sdq, bit 16, from USB to eSATA, so its container is 8 where the table above
    // has 4. No internal mask is given, which makes sda a disk without a configured port further
    // down.
    WriteFile("/etc.defaults/vemoinfo.conf", "esataportcfg=\"0x10000\"\nusbportcfg=\"0x20000\"\n");
    DISK_PATH_INFO info = {-1, -1, -1, -1};
    ASSERT_EQ(disk_path_parse("/dev/sdq", &info), 0);
    EXPECT_EQ(info.diskIdx, 17);
    EXPECT_EQ(info.container, 8);
    EXPECT_EQ(info.cnrIdx, 0);
    EXPECT_EQ(info.partNum, 0);

    SyslogCapture log;
    DISK_PATH_INFO untouched = {5, 5, 5, 5};
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(disk_path_parse("/dev/hda1", &untouched), -1);
    EXPECT_TRUE(log.Contains("bad paramters: unknown device, disk path: /dev/hda1"));
    // An unknown device is told by the result and the log; the error code stays 0, unlike for the
    // null path below.
    EXPECT_EQ(VLIBCErrorStateCode(), 0);
    EXPECT_EQ(untouched.diskIdx, 5);
    EXPECT_EQ(disk_path_parse(nullptr, &info), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    EXPECT_EQ(disk_path_parse("sda", nullptr), -1);

    // A disk of no configured port is still described, with a log line.
    log.Clear();
    ASSERT_EQ(disk_path_parse("/dev/sda2", &info), 0);
    EXPECT_EQ(info.diskIdx, 1);
    EXPECT_EQ(info.container, 1);
    EXPECT_EQ(info.partNum, 2);
    EXPECT_TRUE(log.Contains("Unknown diskType"));
}

TEST(DiskCnrIdxShift, BoxDisksNeedNoExpansionUnit)
{
    // These are the values the parser test expects for /dev/sdc5. Container 1 is the box itself,
    // so the unit index becomes 0 and the slot is diskIdx, 3.
    DISK_PATH_INFO info = {3, 1, 0, 5};
    int idx = -1, slot = -1;
    SyslogCapture log;
    ASSERT_EQ(disk_get_cnridx_shift(&info, "/dev/sdc5", &idx, &slot), 0);
    EXPECT_EQ(idx, 0);
    EXPECT_EQ(slot, 3);
    EXPECT_FALSE(log.Contains("not built yet"));
    EXPECT_EQ(disk_get_cnridx_shift(&info, nullptr, &idx, &slot), -1);
    EXPECT_TRUE(log.Contains("bad paramters"));
}

TEST(DiskPostfixNumber, UsbAndEsataTables)
{
    // A number is found in two steps: the first file gives a device its GUID, the second gives the
    // GUID its number. sdq leads to GUID-Q and then to 2, sdr to GUID-R and then to 1, so the
    // order of the letters cannot produce the answers.
    WriteFile("/tmp/usbguidtab", "sdq=GUID-Q\nsdr=GUID-R\n");
    WriteFile("/usr/vemo/etc/usbno_guid.map", "1=GUID-R\n2=GUID-Q\n");
    // The GUID is quoted in this table and bare in the map, so the quotes must be gone before the
    // two are compared.
    WriteFile("/tmp/esataguidtab", "sdg=\"E-1\"\n");
    WriteFile("/usr/vemo/etc/esatano_guid.map", "3=E-1\n");

    int n = 0;
    ASSERT_EQ(disk_dev_get_postfix_number("sdq", &n, DISK_PORT_TYPE_USB), 0);
    EXPECT_EQ(n, 2);
    ASSERT_EQ(disk_dev_get_postfix_number("sdr", &n, DISK_PORT_TYPE_USB), 0);
    EXPECT_EQ(n, 1);
    ASSERT_EQ(disk_dev_get_postfix_number("sdg", &n, DISK_PORT_TYPE_ESATA), 0);
    EXPECT_EQ(n, 3);
    ASSERT_EQ(disk_guid_get_postfix_number("GUID-Q", &n, DISK_PORT_TYPE_USB), 0);
    EXPECT_EQ(n, 2);

    // A GUID must match whole; an eSATA GUID is not looked up among USB.
    n = 7;
    // GUID is just the beginning of both stored USB values. On failure the output becomes -1, so
    // the 7 set before must not survive.
    EXPECT_EQ(disk_guid_get_postfix_number("GUID", &n, DISK_PORT_TYPE_USB), -1);
    EXPECT_EQ(n, -1);
    EXPECT_EQ(disk_guid_get_postfix_number("E-1", &n, DISK_PORT_TYPE_USB), -1);

    VLIBCErrorStateSetCode(0);
    n = 7;
    EXPECT_EQ(disk_dev_get_postfix_number("sdz", &n, DISK_PORT_TYPE_USB), -1);
    EXPECT_EQ(n, -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_NOT_FOUND);

    SyslogCapture log;
    VLIBCErrorStateSetCode(0);
    n = 7;
    // An internal disk has no table to search. The code is the same as for a missing device, and
    // the log line, which prints the type as 1, tells the two apart.
    EXPECT_EQ(disk_dev_get_postfix_number("sdq", &n, DISK_PORT_TYPE_INTERNAL), -1);
    EXPECT_EQ(n, -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_NOT_FOUND);
    EXPECT_TRUE(log.Contains("DISK_PORT_TYPE unsupported 1"));
    EXPECT_EQ(disk_guid_get_postfix_number("GUID-Q", &n, DISK_PORT_TYPE_EUNIT), -1);

    VLIBCErrorStateSetCode(0);
    // A null argument is the caller's mistake and gets its own code, not the one for a missing
    // entry.
    EXPECT_EQ(disk_dev_get_postfix_number(nullptr, &n, DISK_PORT_TYPE_USB), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    EXPECT_EQ(disk_guid_get_postfix_number("GUID-Q", nullptr, DISK_PORT_TYPE_USB), -1);
}
