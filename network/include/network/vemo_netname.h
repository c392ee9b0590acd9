// Names that the network files put into paths and configuration lines.
#ifndef VEMO_SERVICES_NETNAME_H
#define VEMO_SERVICES_NETNAME_H

#include <stddef.h>

namespace vemo {

// 1 to maxLen characters of [A-Za-z0-9_.-], not "." or "..": an interface
// name (15) or a DHCP tag (19).
bool IsNetName(const char *szName, size_t maxLen);

constexpr size_t kIfNameMax = 15;
constexpr size_t kDhcpTagMax = 19;

}  // namespace vemo

#endif
