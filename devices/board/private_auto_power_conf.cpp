// Reading one list of the auto power schedule file, and the packed form of
// an entry.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "private/vemo_fd.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "vemo_autopower_conf.h"
#include "vlibc_file.h"

namespace vemo {

// An index other than VEMO_AUTO_POWER_ON selects the power-off section.
const char *AutoPowerSectionName(int index)
{
    return index == VEMO_AUTO_POWER_ON ? "Power On schedule" : "Power Off schedule";
}

// Returns the number of entries put in out, which is emptied first and never grows past max. A
// missing file counts as an empty schedule and gives 0; a file that cannot be opened for another
// reason gives -1.
int AutoPowerConfRead(int index, size_t max, std::vector<AUTO_POWER_SCHED_ENTRY> &out)
{
    out.clear();
    UniqueFile fp(fopen(VEMO_POWER_SCHED_CONF, "re"));
    if (!fp) {
        if (errno == ENOENT) return 0;
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }
    const char *section = AutoPowerSectionName(index);
    std::string line;
    for (;;) {
        // Running out of lines before the section header appears is an error, unlike a missing
        // file.
        if (!ReadLine(fp.get(), line)) return -1;
        if (VLIBCFileIsSectionLine(line.c_str(), line.size()) == 1 &&
            VLIBCFileMatchSection(line.c_str(), line.size(), section) == 1)
            break;
    }
    while (out.size() < max && ReadLine(fp.get(), line)) {
        // The next header ends this list. An empty line has '\0' here, so it passes this test and
        // is skipped by the next one.
        if (line[0] == '[') break;
        if (line[0] < '0' || line[0] > '9') continue;
        // Taken whole, byte by byte from the top, as the file was written.
        const auto packed = static_cast<uint32_t>(strtoll(line.c_str(), nullptr, 10));
        // 25102110 is 0x017F071E, which unpacks to enabled 1, weekdays 127, hour 7, minute 30.
        out.push_back(AUTO_POWER_SCHED_ENTRY{static_cast<uint8_t>(packed >> 24), static_cast<uint8_t>(packed >> 16),
                                             static_cast<uint8_t>(packed >> 8), static_cast<uint8_t>(packed)});
    }
    return static_cast<int>(out.size());
}

// Puts the fields at the same bit positions AutoPowerConfRead takes them from. The masks keep a
// large field from spilling into its neighbour.
uint32_t AutoPowerPack(const AUTO_POWER_SCHED_ENTRY &entry)
{
    return (uint32_t{entry.enabled} & 1u) << 24 | (uint32_t{entry.weekdays} & 127u) << 16 |
           (uint32_t{entry.hour} & 31u) << 8 | (uint32_t{entry.minute} & 63u);
}

}  // namespace vemo
