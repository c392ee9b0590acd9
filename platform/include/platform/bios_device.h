// The BIOS device /dev/vemobios: the requests of the box's kernel driver.
//
// On a character device every request goes to the kernel as an ioctl with
// the box's request number and its fixed-width argument.
//
// On a regular file (a simulated box, tests) the stand-in answers. The file
// holds text lines; the ones read here are
//
//     support N        the answer of the expansion-unit support request
//
// A request the file has no line for fails with ENOTTY, as a BIOS without
// that request does. Every request is appended to "<file>.log" (beside the
// stand-in, /dev/vemobios.log) as one line: the request number in
// hexadecimal ("0x80044b29"), a blank, and the argument bytes the caller
// passed, two hexadecimal digits each.
#ifndef VEMO_PLATFORM_BIOS_DEVICE_H
#define VEMO_PLATFORM_BIOS_DEVICE_H

namespace vemo::platform {

// Read, one int: the box's expansion-unit support value.
constexpr unsigned long kBiosEboxSupport = 0x80044B29UL;

// Carries one request to the device open on `fd`; `arg` points to the
// request's argument (its size is the request number's size field). The
// kernel's answer (0 or more), or -1 with errno set.
int BiosDeviceRequest(int fd, unsigned long request, void *arg);

}  // namespace vemo::platform

#endif
