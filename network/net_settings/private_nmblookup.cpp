// The NetBIOS name lookup behind the resolver and the reachability test.
#include "vemo_nmblookup.h"

#include <arpa/inet.h>

#include "private/vemo_run.h"

namespace vemo {

namespace {
constexpr char kNmbLookup[] = "/usr/vemo/bin/nmblookup";
}  // namespace

// Runs the lookup tool and keeps the first word of each line that mentions the host, provided it
// parses as an IPv4 address. An empty result covers a refused host and a lookup without answers
// alike.
std::vector<std::string> NmbLookup(const char *host)
{
    std::vector<std::string> found;
    // The tool would read a leading '-' as an option.
    if (!host || !*host || host[0] == '-') return found;
    std::string output;
    RunOptions opt;
    opt.output = &output;
    RunCommand({kNmbLookup, host}, opt);  // the answer lines count, not the status

    // The "<" ends the name: host "nas" matches "nas<00>" but not "nas2<00>".
    const std::string needle = std::string(host) + "<";
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        // A last line without a line break still counts.
        if (end == std::string::npos) end = output.size();
        std::string line = output.substr(start, end - start);
        start = end + 1;
        if (line.find(needle) == std::string::npos) continue;
        size_t b = line.find_first_not_of(" \t\r");
        if (b == std::string::npos) continue;
        size_t e = line.find_first_of(" \t\r", b);
        std::string word = line.substr(b, e == std::string::npos ? std::string::npos : e - b);
        struct in_addr addr;
        if (inet_pton(AF_INET, word.c_str(), &addr) == 1) found.push_back(word);
    }
    return found;
}

}  // namespace vemo
