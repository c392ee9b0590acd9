// The NetBIOS name lookup behind the resolver and the reachability test.
#ifndef VEMO_PRIVATE_NMBLOOKUP_H
#define VEMO_PRIVATE_NMBLOOKUP_H

#include <string>
#include <vector>

namespace vemo {

// Runs /usr/vemo/bin/nmblookup with the host as its only argument (no
// shell) and returns, in output order, the first word of every line that
// holds the host followed by "<" and is a dotted IPv4 address. A host that
// is empty or begins with '-' (it would read as an option) is not looked up.
std::vector<std::string> NmbLookup(const char *host);

}  // namespace vemo

#endif
