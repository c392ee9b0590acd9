// The line grammar of the web server's virtual-host files.
#include "vemo_vhostline.h"

#include "private/vemo_number.h"

namespace vemo {

// Tests and takes apart single lines of the virtual-host files. The directive must stand at the
// very start, so callers trim the line before asking, then take the value and from it the port.
bool VHostDirective(std::string_view line, std::string_view directive)
{
    if (line.substr(0, directive.size()) != directive) return false;
    // The name must be a whole word: "Listen 80" matches "Listen", "ListenBacklog 5" does not.
    return line.size() == directive.size() || line[directive.size()] == ' ' || line[directive.size()] == '\t';
}

bool VHostValue(std::string_view line, std::string &value)
{
    size_t at = line.find(' ');
    if (at == std::string_view::npos) at = line.find('\t');
    if (at == std::string_view::npos) return false;
    value.assign(line.substr(at + 1));
    return true;
}

int VHostPort(std::string_view text)
{
    // The last colon counts, so "[::1]:8080" gives 8080; text without a colon is read whole.
    size_t colon = text.rfind(':');
    if (colon != std::string_view::npos) text.remove_prefix(colon + 1);
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    uint64_t port = 0;
    // 0 stands for "no port found".
    if (!ParseLeadingDecimal(text, 0x7fffffff, port)) return 0;
    return static_cast<int>(port);
}

}  // namespace vemo
