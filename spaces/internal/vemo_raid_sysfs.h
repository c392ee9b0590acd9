// Helpers of the md code: md path parsing, one-line sysfs reads and the
// record of an array with the size of its node.
#ifndef VEMO_RAID_SYSFS_H
#define VEMO_RAID_SYSFS_H

#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "platform/md_device.h"
#include "vemo_raid.h"

namespace vemo::raid {

// sscanf(path, "/dev/md%d", n) == 1: the plain form ("/dev/md" and up to
// nine digits) read directly, anything else by sscanf.
inline bool ScanMdNumber(const char *path, int *n)
{
    if (strncmp(path, "/dev/md", 7) == 0) {
        const char *digits = path + 7;
        size_t count = 0;
        while (count <= 9 && digits[count] >= '0' && digits[count] <= '9') ++count;
        if (count >= 1 && count <= 9) {
            int value = 0;
            for (size_t i = 0; i < count; ++i) value = value * 10 + (digits[i] - '0');
            *n = value;
            return true;
        }
    }
    return sscanf(path, "/dev/md%d", n) == 1;
}

// N of "/dev/mdN"; -1 when the path does not read as one.
inline int MdNumber(const char *path)
{
    int n = -1;
    if (!path || !ScanMdNumber(path, &n) || n < 0) return -1;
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

// raid_info_get that also gives, on 1, the size of the node it opened as
// space_device_size_get would read it, with *measured true (false when
// that could not be read, or on any other return).
int ArrayRead(const char *szMdPath, RAID_INFO **ppInfo, uint64_t *nodeBytes, bool *measured);

}  // namespace vemo::raid

#endif
