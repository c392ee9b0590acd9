/*
 * Splits a text into items at spaces and tabs; runs of blanks give no empty items, so " sda  sdb "
 * yields "sda" and "sdb".
 */
#include "vemo_swap_disks.h"

namespace vemo::swap {

std::vector<std::string> SplitItems(const std::string &value)
{
    std::vector<std::string> items;
    size_t pos = 0;
    while (pos < value.size()) {
        size_t b = value.find_first_not_of(" \t", pos);
        if (b == std::string::npos) break;
        size_t e = value.find_first_of(" \t", b);
        if (e == std::string::npos) e = value.size();
        items.push_back(value.substr(b, e - b));
        pos = e;
    }
    return items;
}

}  // namespace vemo::swap
