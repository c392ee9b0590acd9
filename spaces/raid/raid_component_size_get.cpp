// raid_component_size_get: what each member of an open array contributes,
// in 512-byte sectors, from sysfs; 0 when it cannot be read.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/md_device.h"
#include "private/vemo_number.h"
#include "vemo_raid_array.h"

namespace {

// Finds the array's sysfs folder from the device numbers of the open descriptor, reads
// component_size there and doubles the KiB into sectors. The major of "mdp" decides between two
// folder names; it is kept here once found, and while it is -1 each call looks again.
int g_mdpMajor = -1;

// The block major of "mdp" from /proc/devices, or -1.
int MdpMajor()
{
    if (g_mdpMajor >= 0) return g_mdpMajor;
    std::ifstream in("/proc/devices");
    std::string word, prev, last;
    bool block = false;
    while (in >> word) {
        // The file is read word by word, and the last number seen belongs to the name after it:
        // "Block devices: 9 md 254 mdp" gives 254.
        if (prev == "Block" && word == "devices:") block = true;
        else if (!word.empty() && word[0] >= '0' && word[0] <= '9') last = word;
        else if (block && word == "mdp" && !last.empty()) {
            g_mdpMajor = vemo::LeadingSignedInt(last.c_str());
            break;
        }
        prev = word;
    }
    return g_mdpMajor;
}

}  // namespace

extern "C" uint64_t raid_component_size_get(int fd)
{
    unsigned maj = 0, min = 0;
    if (vemo::platform::MdDeviceNumbers(fd, &maj, &min) != 0) return 0;
    char path[128];
    const int mdp = MdpMajor();
    // Each partitionable array owns 64 minors, so minor 128 belongs to md_d2.
    if (mdp >= 0 && maj == static_cast<unsigned>(mdp))
        snprintf(path, sizeof path, "/sys/block/md_d%u/md/component_size", min >> 6);
    else snprintf(path, sizeof path, "/sys/block/md%u/md/component_size", min);
    char buf[51];
    ssize_t n = 0;
    // A read that fills all 50 bytes may be cut short and counts as a failure.
    if (vemo::platform::MdSysfsRead(path, buf, 50, &n) != 0 || n <= 0 || n >= 50) return 0;
    buf[n] = '\0';
    uint64_t sectors = 0;
    // The limit keeps the doubling within 64 bits.
    return vemo::ParseLeadingDecimal(buf, UINT64_MAX / 2, sectors) ? sectors * 2 : 0;
}
