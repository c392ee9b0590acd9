// Pieces of the configuration-file grammar shared by the file functions.
#include <stdio.h>

#include <string>

#include "private/vemo_keyfile.h"
#include "vlibc_file.h"
#include "vlibc_string.h"

namespace vemo {

std::string TrimmedText(std::string_view text)
{
    std::string copy(text);
    int len = VLIBCStrTrimSpace(copy.data(), nullptr);
    if (len < 0) return std::string();
    copy.resize(static_cast<size_t>(len));
    return copy;
}

std::string LineKey(std::string_view line)
{
    size_t equal = line.find('=');
    return TrimmedText(equal == std::string_view::npos ? line : line.substr(0, equal));
}

bool FormatPair(const char *format, const char *key, const char *value, std::string &out)
{
    if (!format) format = VLIBC_FILE_DEFAULT_FORMAT;
    int n = snprintf(nullptr, 0, format, key, value);
    if (n < 0) return false;
    out.assign(static_cast<size_t>(n) + 1, '\0');
    if (snprintf(out.data(), out.size(), format, key, value) != n) return false;
    out.resize(static_cast<size_t>(n));
    return true;
}

}  // namespace vemo
