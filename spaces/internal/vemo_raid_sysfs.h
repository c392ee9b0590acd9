// Helpers of the md code: md path parsing and one-line sysfs reads.
#ifndef VEMO_RAID_SYSFS_H
#define VEMO_RAID_SYSFS_H

#include <stdio.h>

#include <string>

#include "vemo_by_name_allowed.h"

namespace vemo::raid {

// N of "/dev/mdN"; -1 when the path does not read as one.
inline int MdNumber(const char *path)
{
    int n = -1;
    if (!path || sscanf(path, "/dev/md%d", &n) != 1 || n < 0) return -1;
    return n;
}

// The first line of a file, at most `max` characters (fgets of max + 1).
// 1 read, 0 empty, -1 not openable.
inline int FirstLine(const std::string &path, std::string &line, size_t max)
{
    FILE *f = spaces::SysfsFopen(path.c_str());
    if (!f) return -1;
    std::string buf(max + 1, '\0');
    bool ok = fgets(buf.data(), static_cast<int>(buf.size()), f) != nullptr;
    fclose(f);
    if (!ok) return 0;
    line.assign(buf.c_str());
    return 1;
}

}  // namespace vemo::raid

#endif
