// Shared pieces of the firewall's port getters.
#ifndef VEMO_SERVICES_FWPORTS_H
#define VEMO_SERVICES_FWPORTS_H

#include <string>
#include <vector>

#include "vlibc_szlist.h"

namespace vemo {

// Reads a key of /etc/vemoinfo.conf into 16 bytes; false (logged as
// "Failed to get val of '<key>'") when it cannot be read. A missing key
// reads as "".
bool FirewallInfoValue(const char *key, std::string &value);

// Whether the setting of /etc/vemoinfo.conf is "yes" (a missing key counts as yes).
bool FirewallInfoYes(const char *key);

// A new list holding the texts at *ppPorts; false (logged) when it cannot
// be allocated.
bool FirewallPortList(const std::vector<std::string> &ports, SzList **ppPorts);

}  // namespace vemo

#endif
