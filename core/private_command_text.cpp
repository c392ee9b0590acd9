// The words of an argument vector joined by single blanks, for log lines.
#include "private/vemo_run.h"

namespace vemo {

std::string CommandText(const std::vector<std::string> &argv)
{
    std::string text;
    for (const std::string &w : argv) {
        if (!text.empty()) text += ' ';
        text += w;
    }
    return text;
}

}  // namespace vemo
