// The auto power schedule file: reading one list, packing an entry.
#ifndef VEMO_AUTOPOWER_CONF_H
#define VEMO_AUTOPOWER_CONF_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "vemo_autopower.h"

namespace vemo {

// The section name of a list (0 power-on, 1 power-off).
const char *AutoPowerSectionName(int index);

// Reads up to `max` entries of a list into `out` (replaced), in file order.
// The number read; 0 when the file does not exist; -1 when the file lacks
// the list (no code set) or cannot be opened (0x0900).
int AutoPowerConfRead(int index, size_t max, std::vector<AUTO_POWER_SCHED_ENTRY> &out);

// The packed form of an entry, each field masked to its width.
uint32_t AutoPowerPack(const AUTO_POWER_SCHED_ENTRY &entry);

}  // namespace vemo

#endif
