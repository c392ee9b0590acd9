// The disks of one port kind, as the two port listings walk them.
#ifndef VEMO_PRIVATE_PORTENUM_H
#define VEMO_PRIVATE_PORTENUM_H

#include <string>
#include <vector>

#include "vemo_disk.h"

namespace vemo {

// The names under /sys/block of the kind's candidates (sd*, vemoboot,
// isd*), sorted, whose port kind is `portType`, into `out`. 0 (also when
// there is no candidate); -1 for an unknown kind or a failed listing
// (logged).
int PortDisksCollect(DISK_PORT_TYPE portType, std::vector<std::string> &out);

}  // namespace vemo

#endif
