// Running the LVM tools from argument vectors and reading their output.
#ifndef VEMO_LVM_TOOLS_H
#define VEMO_LVM_TOOLS_H

#include <stdio.h>
#include <string.h>

#include <sstream>
#include <string>
#include <vector>

#include "private/vemo_run.h"

namespace vemo::lvm {

// Runs the tool with its output discarded; its exit status, or -1.
inline int Run(const std::vector<std::string> &argv) { return RunCommand(argv); }

// Runs the tool and collects its standard output (errors discarded) as
// lines without their line ends. The exit status, or -1 when it did not run.
inline int RunLines(const std::vector<std::string> &argv, std::vector<std::string> &lines)
{
    std::string out;
    RunOptions opt;
    opt.output = &out;
    const int rc = RunCommand(argv, opt);
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return rc;
}

// Splits on any of `seps`, dropping empty fields.
inline std::vector<std::string> Fields(const std::string &line, const char *seps)
{
    std::vector<std::string> out;
    std::string cur;
    for (char c : line) {
        if (strchr(seps, c)) {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

// Copies `src` into a fixed field; false when it does not fit (the field is
// left empty).
template <size_t N>
bool Copy(char (&dst)[N], const std::string &src)
{
    if (src.size() >= N) {
        dst[0] = '\0';
        return false;
    }
    memcpy(dst, src.c_str(), src.size() + 1);
    return true;
}

// The leading decimal digits of a size ("1234B" -> 1234); 0 without digits.
inline unsigned long long SizeOf(const std::string &text)
{
    unsigned long long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        v = v * 10 + static_cast<unsigned long long>(c - '0');
    }
    return v;
}

// N of "/dev/vgN" exactly (digits only); -1 otherwise.
inline int VgNumber(const char *path)
{
    if (!path || strncmp(path, "/dev/vg", 7) != 0 || !path[7]) return -1;
    long long n = 0;
    for (const char *p = path + 7; *p; ++p) {
        if (*p < '0' || *p > '9') return -1;
        n = n * 10 + (*p - '0');
        if (n > 0x7fffffff) return -1;
    }
    return static_cast<int>(n);
}

}  // namespace vemo::lvm

#endif
