// The gpio attribute vemo_pm_gpio of an expansion-unit chip's SCSI host:
// a command word is written to it as text ("0x%x"), and after a read
// command it reads back as a key=value text whose key gpio holds the
// register's value in hexadecimal.
//
// On a sysfs attribute (statfs: SYSFS_MAGIC) both are the attribute's own
// write and read. On a regular file of any other file system the file is a
// chip's emulation (a simulated box, tests):
//  - every word written is appended to it as one line "0x%x";
//  - a read answers from the file "<path>.answers", lines "<word> <value>"
//    in hexadecimal: the value of the line whose word is the last word
//    written. Without such a line (or file) the gpio key is absent and the
//    read fails.
#ifndef VEMO_PLATFORM_PM_GPIO_H
#define VEMO_PLATFORM_PM_GPIO_H

#include <stddef.h>

namespace vemo::platform {

// Writes one command word. 0, or -1 with errno set (EIO: nothing written).
int PmGpioWrite(const char *path, unsigned int word);

// The text of the gpio key into `value` (`size` bytes). 0, or -1 with
// errno set (ENOENT: no gpio key; ENOBUFS: it does not fit).
int PmGpioRead(const char *path, char *value, size_t size);

}  // namespace vemo::platform

#endif
