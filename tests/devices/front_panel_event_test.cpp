// Front-panel events over the serial line /dev/ttyS1 of models that have
// one: the characters of each event, the line's settings and the waits.
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "testkit.h"
#include "vemo_autopower.h"

using namespace vemo::test;

namespace {

// Declares a model with the serial line; it has to be written before an event is sent.
void SerialModel() { WriteFile("/etc.defaults/vemoinfo.conf", "supportuart2=\"yes\"\n"); }

}  // namespace

TEST(FrontPanelSerial, EventsBecomeTheirCharactersOnARawLine)
{
    ASSERT_TRUE(SandboxReady());
    SerialModel();
    // The BIOS device exists and its old log is removed, so a log found at the end could only come
    // from the events sent here.
    WriteFile("/dev/vemobios", "", 0600);
    unlink("/dev/vemobios.log");
    FakeSerialLine line("/dev/ttyS1");
    ASSERT_TRUE(line.Ok());
    struct Case {
        int code;
        std::string sent;
    };
    // Several codes share a character: 0x0801 and 0x1099 both send "8". 0x1234 sends one zero
    // byte, which needs the counted constructor, because a string made from a "\0" literal would
    // be empty.
    const Case cases[] = {
        {0x5205, "LA1"}, {0x5101, "@"}, {0x5700, "s"},
        {0x5701, "r"},   {0x0801, "8"}, {0x1099, "8"},
        {0x0905, ";"},   {0x1100, ";"}, {0x1234, std::string(1, '\0')},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(external_uart2_event_send(c.code, 0, nullptr), 0) << std::hex << c.code;
        // Asks for one byte more than expected, so a surplus character would show up in the
        // comparison.
        EXPECT_EQ(line.Read(c.sent.size() + 1, 200), c.sent) << std::hex << c.code;
    }
    // Read after the events, since it is the sending that sets up the line.
    struct termios tio;
    ASSERT_TRUE(line.Settings(&tio));
    EXPECT_EQ(cfgetospeed(&tio), B9600);
    EXPECT_EQ(cfgetispeed(&tio), B9600);
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_NE(tio.c_cflag & CREAD, 0u);
    EXPECT_NE(tio.c_cflag & CLOCAL, 0u);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    // Nothing went to the BIOS device.
    EXPECT_FALSE(Exists("/dev/vemobios.log"));
}

TEST(FrontPanelSerial, PowerButtonEventsWaitBeforeSending)
{
    ASSERT_TRUE(SandboxReady());
    SerialModel();
    FakeSerialLine line("/dev/ttyS1");
    ASSERT_TRUE(line.Ok());
    struct Case {
        int code;
        const char *sent;
        std::chrono::milliseconds wait;
    };
    const Case cases[] = {{0x5301, "3", std::chrono::milliseconds(1200)},
                          {0x5302, "2", std::chrono::milliseconds(600)}};
    for (const Case &c : cases) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(external_uart2_event_send(c.code, 0, nullptr), 0);
        // Only a lower bound is checked, so a slow machine can't fail the test, and the steady
        // clock ignores changes of the system time.
        EXPECT_GE(std::chrono::steady_clock::now() - start, c.wait) << c.sent;
        EXPECT_EQ(line.Read(2, 200), c.sent);
    }
}

TEST(FrontPanelSerial, AMissingLineIsAFailure)
{
    ASSERT_TRUE(SandboxReady());
    SerialModel();
    // With the node gone, open fails with ENOENT, the error 2 in the message.
    unlink("/dev/ttyS1");
    SyslogCapture syslog;
    EXPECT_EQ(external_uart2_event_send(0x5700, 0, nullptr), -1);
    EXPECT_TRUE(syslog.Contains("open uart2 error, error=(2)No such file or directory")) << syslog.Joined();
}
