// Whether a canonical path lies at or below a folder.
#include "private/vemo_file.h"

namespace vemo {

namespace {

std::string_view WithoutTrailingSlash(std::string_view s)
{
    while (!s.empty() && s.back() == '/') s.remove_suffix(1);
    return s;
}

}  // namespace

bool PathIsAtOrBelow(std::string_view path, std::string_view folder)
{
    if (path.empty() || folder.empty()) return false;
    const std::string_view p = WithoutTrailingSlash(path);
    const std::string_view f = WithoutTrailingSlash(folder);
    if (p.substr(0, f.size()) != f) return false;
    return p.size() == f.size() || p[f.size()] == '/';
}

}  // namespace vemo
