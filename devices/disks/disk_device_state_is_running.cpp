/*
 * Reads a disk's state from sysfs and returns 1 only if it starts with "running"; a missing or
 * unreadable state gives 0.
 */
#include <stdio.h>
#include <string.h>

#include <string>

#include "private/vemo_fd.h"
#include "vemo_disk_info.h"

extern "C" int disk_device_state_is_running(const char *szDevPath)
{
    // The first five characters are dropped as "/dev/", so something must follow them.
    if (!szDevPath || strlen(szDevPath) <= 5) return 0;
    const std::string path = std::string("/sys/block/") + (szDevPath + 5) + "/device/state";
    vemo::UniqueFile fp(fopen(path.c_str(), "re"));
    if (!fp) return 0;
    char line[1024] = "";
    if (!fgets(line, sizeof line, fp.get())) return 0;
    return strncmp(line, "running", 7) == 0 ? 1 : 0;
}
