// The BIOS device /dev/vemobios: the requests of the box's kernel driver.
//
// On a character device every request goes to the kernel as an ioctl with
// the box's request number and its fixed-width argument.
//
// On a regular file (a simulated box, tests) the emulation answers. The file
// holds text lines (numbers decimal or with "0x"):
//
//     support N                  the answer of the expansion-unit support
//                                request
//     eup N                      the return value of the EuP check
//     superio <ldn> <reg> <val>  one register of the Super I/O bank: a read
//                                answers it, a write replaces the line (or
//                                adds one)
//     fail <request> <n>         the next n calls of the request fail with
//                                EIO (n counts down in the file)
//
// The power-on schedule load keeps the bytes last loaded in
// "<file>.poweron" (/dev/vemobios.poweron) and answers 0; a front-panel
// event answers 0. A request the file has no line for fails with ENOTTY, as
// a BIOS without that request does. Every request is appended to
// "<file>.log" (/dev/vemobios.log) as one line: the request number in
// hexadecimal ("0x80044b29"), a blank, and the argument bytes the caller
// passed, two hexadecimal digits each (none for a request without an
// argument).
#ifndef VEMO_PLATFORM_BIOS_DEVICE_H
#define VEMO_PLATFORM_BIOS_DEVICE_H

#include <stdint.h>

namespace vemo::platform {

// Read, one int: the box's expansion-unit support value.
constexpr unsigned long kBiosEboxSupport = 0x80044B29UL;
// No argument: the call's return value tells whether the EuP state must
// follow the power-on schedule.
constexpr unsigned long kBiosEupCheck = 0xC0044BDAUL;
// A BiosSuperIo record: read or write one Super I/O register.
constexpr unsigned long kBiosSuperIoRead = 0xC0034BD8UL;
constexpr unsigned long kBiosSuperIoWrite = 0xC0034BD9UL;
// An AUTO_POWER_ON_HW record (308 bytes): load the power-on schedule.
constexpr unsigned long kBiosPowerOnLoad = 0xC1344B13UL;
// A BiosEvent record (136 bytes): a front-panel event.
constexpr unsigned long kBiosEvent = 0xC0884B01UL;

struct BiosSuperIo {
    uint8_t ldn;  // logical device
    uint8_t reg;
    uint8_t value;
};
static_assert(sizeof(BiosSuperIo) == 3);

struct BiosEvent {
    int32_t code;
    int32_t length;
    char text[128];
};
static_assert(sizeof(BiosEvent) == 136);

// Carries one request to the device open on `fd`; `arg` points to the
// request's argument (its size is the request number's size field), NULL
// for a request without one. The kernel's answer (0 or more), or -1 with
// errno set.
int BiosDeviceRequest(int fd, unsigned long request, void *arg);

}  // namespace vemo::platform

#endif
