// The swap_disks setting: disk indexes separated by blanks.
#ifndef VEMO_PRIVATE_SWAP_DISKS_H
#define VEMO_PRIVATE_SWAP_DISKS_H

#include <string>
#include <vector>

namespace vemo::swap {

// The /tmp copy of the setting.
inline constexpr const char *kTmpCopy = "/tmp/swap_disks";

// The items of a value split on blanks and tabs (empty items dropped).
std::vector<std::string> SplitItems(const std::string &value);

}  // namespace vemo::swap

#endif
