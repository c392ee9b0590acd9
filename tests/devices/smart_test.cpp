// S.M.A.R.T.: the three transports against a simulated disk, the choice of
// a disk's interface, the data and threshold reads, the firmware and serial
// read, and the raw-value texts.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include "disk_fixtures.h"
#include "testkit.h"
#include "vemo_smart.h"
#include "vlibc_error.h"

using namespace vemo::test;
using namespace disk_fixtures;

namespace {

// Runs the S.M.A.R.T. code against image files whose command answers lie beside them, under the
// image path plus .smart. A disk test lays down pages there, calls a transport or a higher-level
// reader, and compares what comes back with those pages. A marker named disabled in the same
// folder stands for S.M.A.R.T. being off, and the enable command removes it. The raw-value tests
// need no disk and work on entries and pages in memory.
const char *kDisk = "/dev/sdc";

// Raw bytes go in lowest first: {0x10, 0x27} stands for 0x2710, which is 10000. Bytes not given
// stay 0, and those after the sixth are dropped.
SMART_ATTRIBUTE Entry(uint8_t id, std::vector<uint8_t> raw, uint8_t current = 100, uint8_t worst = 100,
                      uint8_t reserved = 0)
{
    SMART_ATTRIBUTE e;
    memset(&e, 0, sizeof e);
    e.id = id;
    e.current = current;
    e.worst = worst;
    e.reserved = reserved;
    for (size_t i = 0; i < raw.size() && i < 6; i++) e.raw[i] = raw[i];
    return e;
}

// A disk image with a full set of pages.
void MakeSmartDisk(const std::string &image)
{
    // The image comes first, then its pages. Neither a packet_identity page nor the disabled
    // marker is written, so a test that needs one adds it.
    MakeImage(image, 1 << 20);
    WriteSmartPage(image, "values", ValuesPage({{4, 194, {0x2A, 0, 0, 0, 0, 0}}}));
    WriteSmartPage(image, "thresholds", ThresholdsPage({{1, 51}, {194, 0}}));
    WriteSmartPage(image, "identity", IdentityPage("  SN123456", "FW01"));
    Page log(512, 0);
    log[0] = 1;
    log[2] = 0x81;
    WriteSmartPage(image, "selftest_log", log);
    WriteSmartText(image, "power_mode", "128\n");
}

// When ReadFile yields nothing the page is empty, which cannot equal a 512-byte buffer, so a
// comparison fails instead of passing by chance.
Page ReadPage(const std::string &path)
{
    auto s = ReadFile(path);
    return s ? Page(s->begin(), s->end()) : Page();
}

}  // namespace

// A null format lets the attribute id decide, and the number must come back both as return value
// and as decimal text. In the raw64 row it is 1 * 65536 + 99 * 256 + 100 = 90980. In the
// msec24hour32 row the reserved byte lands above the six raw bytes: 2^48 + 2. Attribute 5 keeps to
// 16 bits even when raw48 is asked for: 0x0103 is 259, without the 0x07.
TEST(SmartRawValue, FormatsByFormatAndAttribute)
{
    struct Case {
        SMART_ATTRIBUTE entry;
        const char *format;
        const char *text;
        long long value;
    } cases[] = {
        // Power-on hours: the low 32 bits of the six raw bytes.
        {Entry(9, {0x10, 0x27, 0, 0, 0x05, 0}), nullptr, "10000", 10000},
        {Entry(194, {0x2A, 0x11, 0x22, 0, 0, 0}), nullptr, "42", 42},
        // Reallocated sectors: the low 16 bits.
        {Entry(5, {0x03, 0x01, 0x07, 0, 0, 0}), "raw48", "259", 259},
        {Entry(1, {1, 2, 3, 4, 5, 6}), nullptr, "6618611909121", 6618611909121LL},
        // raw64: the raw bytes, then the worst and the current value.
        {Entry(1, {1, 0, 0, 0, 0, 0}, 100, 99), "raw64", "90980", 90980},
        {Entry(240, {2, 0, 0, 0, 0, 0}, 100, 100, 1), "msec24hour32", "281474976710658", 281474976710658LL},
    };
    for (const Case &c : cases) {
        char text[SMART_RAW_TEXT_SIZE] = "";
        EXPECT_EQ(smartctl_attrib_raw_value_parse(text, &c.entry, c.format), c.value)
            << (int)c.entry.id << " " << (c.format ? c.format : "default");
        EXPECT_STREQ(text, c.text);
    }
    // Same bytes as the first row, to contrast the two functions: the parser drops the 0x05, while
    // the default form adds 5 * 2^32 to 10000.
    SMART_ATTRIBUTE e = Entry(9, {0x10, 0x27, 0, 0, 0x05, 0});
    char text[SMART_RAW_TEXT_SIZE];
    EXPECT_EQ(smartctl_attrib_raw_value_parse(nullptr, &e, nullptr), -1);
    EXPECT_EQ(smartctl_attrib_raw_value_parse(text, nullptr, nullptr), -1);
    // The default form keeps all six bytes.
    EXPECT_EQ(smartctl_attrib_raw_value_default(text, &e), 21474846480LL);
    EXPECT_STREQ(text, "21474846480");
    EXPECT_EQ(smartctl_attrib_raw_value_default(nullptr, &e), -1);
}

// The temperature is the lowest raw byte alone: 0x2A is 42, and the 0x1F and 0x32 after it are
// ignored. Asking for the main attribute gives -1 when the page has only the airflow one; there is
// no fallback.
TEST(SmartRawValue, TemperatureFromEitherAttribute)
{
    Page withMain = ValuesPage({{0, 1, {5}}, {4, 194, {0x2A, 0, 0, 0, 0, 0}}});
    EXPECT_EQ(smartctl_attrib_temperature_get(withMain.data(), SMART_ATTR_TEMPERATURE), 42);
    Page airflowOnly = ValuesPage({{0, 190, {0x2A, 0x1F, 0x32, 0, 0, 0}}});
    EXPECT_EQ(smartctl_attrib_temperature_get(airflowOnly.data(), SMART_ATTR_TEMPERATURE), -1);
    EXPECT_EQ(smartctl_attrib_temperature_get(airflowOnly.data(), SMART_ATTR_AIRFLOW_TEMPERATURE), 42);
    EXPECT_EQ(smartctl_attrib_temperature_get(nullptr, SMART_ATTR_TEMPERATURE), -1);
}

// Every transport carries every command to the simulated disk with its
// registers where the transport puts them.
TEST(SmartTransport, CarriesEachCommand)
{
    MakeSmartDisk(kDisk);
    const Page identity = ReadPage(std::string(kDisk) + ".smart/identity");
    const Page values = ReadPage(std::string(kDisk) + ".smart/values");
    const Page thresholds = ReadPage(std::string(kDisk) + ".smart/thresholds");
    const Page log = ReadPage(std::string(kDisk) + ".smart/selftest_log");
    struct Transport {
        const char *name;
        SMART_COMMAND_INTERFACE fn;
    } transports[] = {{"ata", smartctl_ata_command_interface},
                      {"marvell", smartctl_marvell_command_interface},
                      {"sat", smartctl_sat_command_interface}};
    for (const Transport &t : transports) {
        SCOPED_TRACE(t.name);
        // Set again on each pass, because the enable command of the pass before removed the
        // marker.
        WriteSmartText(kDisk, "disabled", "");
        int fd = open(kDisk, O_RDONLY | O_NONBLOCK);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(t.fn(fd, SMART_CMD_PROBE, nullptr), 0);
        Page buf(512, 0xEE);
        // S.M.A.R.T. is off until it is enabled.
        EXPECT_EQ(t.fn(fd, SMART_CMD_READ_VALUES, buf.data()), -1);
        EXPECT_EQ(t.fn(fd, SMART_CMD_ENABLE, nullptr), 0);
        EXPECT_FALSE(Exists(std::string(kDisk) + ".smart/disabled"));
        struct Read {
            int command;
            const Page *expect;
        } reads[] = {{SMART_CMD_READ_VALUES, &values},
                     {SMART_CMD_READ_THRESHOLDS, &thresholds},
                     {SMART_CMD_READ_LOG, &log},
                     {SMART_CMD_IDENTIFY, &identity}};
        for (const Read &r : reads) {
            // Refilled before each read so that bytes left by the previous command cannot pass for
            // an answer.
            std::fill(buf.begin(), buf.end(), 0xEE);
            EXPECT_EQ(t.fn(fd, r.command, buf.data()), 0) << r.command;
            EXPECT_EQ(buf, *r.expect) << r.command;
        }
        uint8_t mode = 0;
        EXPECT_EQ(t.fn(fd, SMART_CMD_CHECK_POWER_MODE, &mode), 0);
        EXPECT_EQ(mode, 128);
        EXPECT_EQ(t.fn(fd, SMART_CMD_STANDBY_NOW, nullptr), 0);
        // No packet identity page: that command fails.
        EXPECT_EQ(t.fn(fd, SMART_CMD_PIDENTIFY, buf.data()), -1);
        EXPECT_EQ(t.fn(fd, 21, buf.data()), -1);
        close(fd);
    }
    int fd = open(kDisk, O_RDONLY);
    uint8_t timer = 12;
    // The Marvell transport takes the idle command and the ATA one refuses it, so the two are not
    // interchangeable for every command.
    EXPECT_EQ(smartctl_marvell_command_interface(fd, SMART_CMD_IDLE, &timer), 0);
    EXPECT_EQ(smartctl_ata_command_interface(fd, SMART_CMD_IDLE, &timer), -1);
    // Cleared so that the code checked below comes from the next call and not from the refused
    // idle command.
    VLIBCErrorStateSetCode(0);
    Page buf(512);
    EXPECT_EQ(smartctl_ata_command_interface(fd, 10, buf.data()), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_IO);
    EXPECT_EQ(smartctl_scsi_command_interface(fd, SMART_CMD_IDENTIFY, buf.data()), -1);
    close(fd);
}

// A disk without any pages answers no command; the ATA transport says so
// through the error state.
TEST(SmartTransport, DiskWithoutPagesFails)
{
    MakeImage(kDisk, 1 << 20);
    int fd = open(kDisk, O_RDONLY);
    ASSERT_GE(fd, 0);
    Page buf(512);
    VLIBCErrorStateSetCode(0);
    // Without pages even the probe fails, though it succeeds on a disk where S.M.A.R.T. is merely
    // off.
    EXPECT_EQ(smartctl_ata_command_interface(fd, SMART_CMD_PROBE, nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_IO);
    EXPECT_EQ(smartctl_ata_command_interface(fd, SMART_CMD_IDENTIFY, buf.data()), -1);
    EXPECT_EQ(smartctl_marvell_command_interface(fd, SMART_CMD_READ_VALUES, buf.data()), -1);
    EXPECT_EQ(smartctl_sat_command_interface(fd, SMART_CMD_READ_VALUES, buf.data()), -1);
    close(fd);
}

// The driver check answers from the proc_name of the host behind the disk's sysfs device link, or
// -1 when there is no such host. Only 1 selects the Marvell transport; 0 and -1 both lead to plain
// ATA.
TEST(SmartInterface, MarvellHostChoosesTheMarvellTransport)
{
    const std::string host = "/sys/devices/platform/soc/host0";
    MakeDirs(host + "/target0:0:0/0:0:0:0");
    MakeDirs("/sys/block/sdc");
    ASSERT_EQ(symlink((host + "/target0:0:0/0:0:0:0").c_str(), "/sys/block/sdc/device"), 0);
    struct Case {
        const char *procName;
        int mv;
    } cases[] = {{"mvSata\n", 1}, {"mvSa", 1}, {"ahci\n", 0}, {"mvSataX\n", 0}, {"", 0}};
    // The file changes while the disk stays the same, so the name has to be read anew on each
    // call. mvSa counts as well as mvSata, but the longer mvSataX does not.
    for (const Case &c : cases) {
        WriteFile(host + "/scsi_host/host0/proc_name", c.procName);
        EXPECT_EQ(disk_is_mv_soc_driver(kDisk), c.mv) << c.procName;
        EXPECT_EQ(smartctl_command_interface_get(kDisk),
                  c.mv ? smartctl_marvell_command_interface : smartctl_ata_command_interface)
            << c.procName;
    }
    // A disk without a SCSI host: the plain ATA transport.
    EXPECT_EQ(disk_is_mv_soc_driver("/dev/sdd"), -1);
    EXPECT_EQ(smartctl_command_interface_get("/dev/sdd"), smartctl_ata_command_interface);
    EXPECT_EQ(disk_is_mv_soc_driver(nullptr), -1);
    EXPECT_EQ(disk_interface_type_get(kDisk), DISK_INTERFACE_ATA);
}

TEST(SmartDataRead, ReadsValuesAndCheckedThresholds)
{
    MakeSmartDisk(kDisk);
    Page values(512), thresholds(512);
    ASSERT_EQ(SmartDataRead(kDisk, values.data(), thresholds.data()), 0);
    EXPECT_EQ(values, ReadPage(std::string(kDisk) + ".smart/values"));
    EXPECT_EQ(thresholds, ReadPage(std::string(kDisk) + ".smart/thresholds"));
    // The thresholds buffer is optional; the values can be read alone.
    EXPECT_EQ(SmartDataRead(kDisk, values.data(), nullptr), 0);

    // A thresholds page whose bytes do not sum to 0 is refused.
    Page bad = ThresholdsPage({{1, 51}});
    // Flipping one bit moves the byte sum by 64, up or down, so it is no longer 0 modulo 256.
    bad[100] ^= 0x40;
    WriteSmartPage(kDisk, "thresholds", bad);
    SyslogCapture log;
    EXPECT_EQ(SmartDataRead(kDisk, values.data(), thresholds.data()), -1);
    EXPECT_TRUE(log.Contains("SmartDataRead(")) << log.Joined();
    // Matched letter for letter, including the spelling of threshhold, so this text has to change
    // together with the logged one.
    EXPECT_TRUE(log.Contains("read threshhold /dev/sdc fail")) << log.Joined();
}

// With the marker in place a values read is refused, as the transport test shows. Success here
// means the reader enabled S.M.A.R.T. and then read the page, and the missing marker confirms it.
TEST(SmartDataRead, EnablesSmartWhenTheFirstReadFails)
{
    MakeSmartDisk(kDisk);
    WriteSmartText(kDisk, "disabled", "");
    Page values(512);
    ASSERT_EQ(SmartDataRead(kDisk, values.data(), nullptr), 0);
    EXPECT_EQ(values, ReadPage(std::string(kDisk) + ".smart/values"));
    EXPECT_FALSE(Exists(std::string(kDisk) + ".smart/disabled"));
}

// One capture collects the messages of all three failures, so each check looks for its own text: a
// null buffer, a device that does not open, and a disk that cannot be enabled.
TEST(SmartDataRead, Failures)
{
    SyslogCapture log;
    Page values(512);
    EXPECT_EQ(SmartDataRead(kDisk, nullptr, nullptr), -1);
    EXPECT_TRUE(log.Contains("SmartDataRead(")) << log.Joined();
    EXPECT_TRUE(log.Contains("Bad parameter")) << log.Joined();
    EXPECT_EQ(SmartDataRead("/dev/sdz", values.data(), nullptr), -1);
    EXPECT_TRUE(log.Contains("open device /dev/sdz fail")) << log.Joined();
    MakeImage(kDisk, 1 << 20);  // no pages at all
    EXPECT_EQ(SmartDataRead(kDisk, values.data(), nullptr), -1);
    EXPECT_TRUE(log.Contains("enable smart /dev/sdc fail")) << log.Joined();
}

TEST(SmartFirmAndSerial, TrimsTheIdentityTexts)
{
    MakeSmartDisk(kDisk);
    char firm[9], serial[21];
    ASSERT_EQ(SmartFirmAndSerialRead(kDisk, firm, sizeof firm, serial, sizeof serial), 0);
    EXPECT_STREQ(serial, "SN123456");
    EXPECT_STREQ(firm, "FW01");

    // The buffers must hold the whole fields and their terminators.
    EXPECT_EQ(SmartFirmAndSerialRead(kDisk, firm, 8, serial, sizeof serial), -1);
    // One byte short is refused even though the trimmed text would fit: SN123456 needs only 9
    // bytes.
    EXPECT_EQ(SmartFirmAndSerialRead(kDisk, firm, sizeof firm, serial, 20), -1);
    EXPECT_EQ(SmartFirmAndSerialRead(nullptr, firm, sizeof firm, serial, sizeof serial), -1);

    // A full-length serial fills its 20 characters.
    WriteSmartPage(kDisk, "identity", IdentityPage("ABCDEFGHIJ0123456789", "12345678"));
    ASSERT_EQ(SmartFirmAndSerialRead(kDisk, firm, sizeof firm, serial, sizeof serial), 0);
    EXPECT_STREQ(serial, "ABCDEFGHIJ0123456789");
    EXPECT_STREQ(firm, "12345678");

    // Blanks only become an empty text; an unsigned page is not checked.
    WriteSmartPage(kDisk, "identity", IdentityPage("", "", false));
    ASSERT_EQ(SmartFirmAndSerialRead(kDisk, firm, sizeof firm, serial, sizeof serial), 0);
    EXPECT_STREQ(serial, "");
    EXPECT_STREQ(firm, "");
}

TEST(SmartFirmAndSerial, SignedIdentityWithBadChecksumFails)
{
    MakeSmartDisk(kDisk);
    Page id = IdentityPage("SN1", "FW");
    id[200] ^= 1;
    WriteSmartPage(kDisk, "identity", id);
    SyslogCapture log;
    char firm[9] = "x", serial[21] = "x";
    EXPECT_EQ(SmartFirmAndSerialRead(kDisk, firm, sizeof firm, serial, sizeof serial), -1);
    EXPECT_TRUE(log.Contains("Read identify failed")) << log.Joined();
    EXPECT_TRUE(log.Contains("AtaSmartFirmAndSerialRead fail")) << log.Joined();
}

// The serials differ, so the text returned shows which page was used. The packet page wins both
// when the plain one is missing and when the plain one is marked as a packet device.
TEST(SmartFirmAndSerial, PacketDevices)
{
    MakeSmartDisk(kDisk);
    // IDENTIFY DEVICE is refused: IDENTIFY PACKET DEVICE answers.
    unlink((std::string(kDisk) + ".smart/identity").c_str());
    WriteSmartPage(kDisk, "packet_identity", IdentityPage("PKT-1", "P1", true, true));
    char firm[9], serial[21];
    ASSERT_EQ(SmartFirmAndSerialRead(kDisk, firm, sizeof firm, serial, sizeof serial), 0);
    EXPECT_STREQ(serial, "PKT-1");

    // The kernel's identity says "packet device": the two commands swap.
    WriteSmartPage(kDisk, "identity", IdentityPage("DEV-1", "D1", true, true));
    ASSERT_EQ(SmartFirmAndSerialRead(kDisk, firm, sizeof firm, serial, sizeof serial), 0);
    EXPECT_STREQ(serial, "PKT-1");
    EXPECT_STREQ(firm, "P1");
}
