// Helpers of the md code: md path parsing and one-line sysfs reads.
#ifndef VEMO_RAID_SYSFS_H
#define VEMO_RAID_SYSFS_H

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "platform/md_device.h"

namespace vemo::raid {

// N of "/dev/mdN"; -1 when the path does not read as one.
inline int MdNumber(const char *path)
{
    int n = -1;
    if (!path || sscanf(path, "/dev/md%d", &n) != 1 || n < 0) return -1;
    return n;
}

// The first line of a file, at most `max` characters (fgets of max + 1).
// 1 read, 0 empty, -1 not openable. Within a reading of the arrays' sysfs
// (platform/md_device.h) a file is read once.
inline int FirstLine(const std::string &path, std::string &line, size_t max)
{
    // One read: an attribute of sysfs gives its whole text at once.
    char buf[4096];
    ssize_t n = 0;
    if (platform::MdSysfsRead(path.c_str(), buf, max < sizeof buf ? max : sizeof buf, &n) != 0) return -1;
    if (n < 0 || (n == 0 && max > 0)) return 0;
    // As fgets leaves it: up to and with the first newline.
    const void *nl = memchr(buf, '\n', static_cast<size_t>(n));
    const size_t len = nl ? static_cast<size_t>(static_cast<const char *>(nl) - buf) + 1 : static_cast<size_t>(n);
    line.assign(buf, strnlen(buf, len));
    return 1;
}

}  // namespace vemo::raid

#endif
