// external_uart2_event_send: sends a front-panel event, over the serial line
// /dev/ttyS1 on models that have one, else through the BIOS device.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <termios.h>
#include <time.h>

#include <string>

#include "platform/bios_device.h"
#include "private/vemo_fd.h"
#include "private/vemo_guarded.h"
#include "private/vemo_io.h"
#include "private/vemo_log.h"
#include "vemo_autopower.h"
#include "vlibc_info.h"

namespace {

// Delivers an event code by one of two routes, chosen once per process by the supportuart2
// setting. The serial route translates the code into a few characters, with a pause first for some
// codes, and ignores the caller's text. The BIOS route passes the code and the text on in a
// fixed-size record. Each event opens the device anew, so only the choice of route is kept between
// calls.
struct SerialEvent {
    std::string chars;
    long waitMs;
};

// What the front-panel controller gets for an event code.
SerialEvent SerialFor(int code)
{
    static const struct {
        int code;
        const char *chars;
        long waitMs;
    } kTable[] = {
        {0x4002, "4", 0},   {0x4003, "5", 0},   {0x5100, "B", 0},   {0x5101, "@", 0},    {0x5102, "A", 0},
        {0x5200, "8", 0},   {0x5201, ":", 0},   {0x5202, ";", 0},   {0x5203, "7", 0},    {0x5204, "9", 0},
        {0x5205, "LA1", 0}, {0x5206, "LA2", 0}, {0x5207, "LA3", 0}, {0x5301, "3", 1200}, {0x5302, "2", 600},
        {0x5400, "1", 0},   {0x5500, "q", 0},   {0x5600, "p", 0},   {0x5700, "s", 0},    {0x5701, "r", 0},
        {0x5800, "u", 0},   {0x5801, "t", 0},
    };
    for (const auto &row : kTable) {
        if (row.code == code) return {row.chars, row.waitMs};
    }
    // Codes outside the table are judged by their second byte: 0x0803 gives 0x08 and sends the
    // same character as 0x5200.
    const int high = (code >> 8) & 0xFF;
    if (high == 0x08 || high == 0x10) return {"8", 0};
    if (high == 0x09 || high == 0x11) return {";", 0};
    // The explicit count makes a string of one NUL byte, so an unknown code still sends one byte.
    return {std::string(1, '\0'), 0};
}

bool HasSerialLine()
{
    static const int has = VLIBCConfSupportCheck("supportuart2");
    return has == 1;
}

void Wait(long ms)
{
    // The parts are split because tv_nsec must stay below one second: 1200 ms becomes 1 s and
    // 200000000 ns.
    struct timespec left {
        ms / 1000, (ms % 1000) * 1000000L
    };
    // A signal cuts the sleep short and leaves the remaining time in left, so the loop waits for
    // the rest alone.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

int SendSerial(int code)
{
    const SerialEvent ev = SerialFor(code);
    if (ev.waitMs > 0) Wait(ev.waitMs);
    // O_NOCTTY keeps the serial line from becoming the controlling terminal of the process.
    vemo::UniqueFd fd(open(VEMO_UART2_DEVICE, O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) {
        const int err = errno;
        VEMO_LOG_RAW(LOG_ERR, "open uart2 error, error=(%d)%s", err, strerror(err));
        return -1;
    }
    struct termios tio;
    if (tcgetattr(fd.get(), &tio) != 0) memset(&tio, 0, sizeof tio);
    // Raw 9600 8N1, receiver on, modem lines ignored, no flow control.
    tio.c_iflag = 0;
    tio.c_oflag = 0;
    tio.c_lflag = 0;
    tio.c_cflag = CS8 | CREAD | CLOCAL;
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    cfsetispeed(&tio, B9600);
    cfsetospeed(&tio, B9600);
    tcsetattr(fd.get(), TCSANOW, &tio);
    if (!vemo::WriteFull(fd.get(), ev.chars.data(), ev.chars.size())) {
        const int err = errno;
        VEMO_LOG_RAW(LOG_ERR, "write to uart2 error, error=(%d)%s", err, strerror(err));
        return -1;
    }
    return 0;
}

int SendBios(int code, int length, const char *szText)
{
    namespace pf = vemo::platform;
    pf::BiosEvent ev{};
    ev.code = code;
    // Cuts the length so that the last byte of ev.text stays the NUL of the zeroed record.
    const int cut = length < static_cast<int>(sizeof ev.text) - 1 ? length : static_cast<int>(sizeof ev.text) - 1;
    ev.length = cut;
    // A text shorter than length is copied only up to its NUL, while ev.length keeps the cut
    // length.
    if (szText) memcpy(ev.text, szText, strnlen(szText, static_cast<size_t>(cut)));
    vemo::UniqueFd fd(vemobios_open());
    if (!fd.valid()) {
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }
    return pf::BiosDeviceRequest(fd.get(), pf::kBiosEvent, &ev);
}

}  // namespace

extern "C" int external_uart2_event_send(int code, int length, const char *szText)
try {
    if (!VEMO_ARG_OK(0 <= length, length)) return -1;
    if (!VEMO_ARG_OK(0 == length || NULL != szText, length)) return -1;
    return HasSerialLine() ? SendSerial(code) : SendBios(code, length, szText);
}
VEMO_GUARD_END(-1)
