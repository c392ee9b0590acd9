// raid_clean_superblock: wipes the superblocks of every disk and partition
// that carry a given array UUID.
#include <stdio.h>
#include <string.h>

#include <fstream>
#include <string>

#include "private/vemo_log.h"
#include "vemo_raid_array.h"

// Walks the kernel's partition table and zeroes the superblock on each "sd" device whose UUID
// equals szUUID. The record pInfo must not be null but is not read otherwise. The first failed
// wipe ends the walk, so devices wiped earlier stay wiped and later ones are untouched.
extern "C" int raid_clean_superblock(const RAID_INFO *pInfo, const char *szUUID)
{
    if (!pInfo || !szUUID) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    std::ifstream in("/proc/partitions");
    if (!in) {
        VEMO_LOG("Failed to do '%s'", "/proc/partitions");
        return -1;
    }
    std::string line;
    while (std::getline(in, line)) {
        // The name is the last column: a row ending in "sda1" gives "/dev/sda1". The header and
        // other device names have no "sd" and are skipped.
        const size_t at = line.find("sd");
        if (at == std::string::npos) continue;
        std::string name = line.substr(at);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\r')) name.pop_back();
        const std::string dev = "/dev/" + name;
        if (dev.size() > 63) continue;
        RAID_SUPERBLOCK sb{};
        if (raid_superblock_get(dev.c_str(), &sb) != 1 || strcmp(sb.szUUID, szUUID) != 0) continue;
        if (raid_superblock_zero(dev.c_str()) != 0) {
            VEMO_LOG("Failed to clean suerblock of '%s'", dev.c_str());
            return -1;
        }
        VEMO_LOG("[Info] Clean RAID superblock on '%s'", dev.c_str());
    }
    return 0;
}
