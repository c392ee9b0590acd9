// Whether a line matches a pattern: anywhere, at its start, at the end of
// its text, with or without regard to case.
#include <string>
#include <string_view>

#include "private/vemo_keyfile.h"
#include "private/vemo_log.h"
#include "vlibc_file.h"
#include "vlibc_unicode.h"

namespace {

// The UTF-8 upper-cased text; false when it cannot be converted.
bool UpperText(const std::string &text, std::string &out)
{
    int len = VLIBCUnicodeUTF8StrUpper(text.c_str(), nullptr, 0);
    if (len < 0) return false;
    out.assign(static_cast<size_t>(len) + 1, '\0');
    if (VLIBCUnicodeUTF8StrUpper(text.c_str(), out.data(), len + 1) != len) return false;
    out.resize(static_cast<size_t>(len));
    return true;
}

}  // namespace

extern "C" int VLIBCFileLineMatch(const char *szLine, const char *szPattern, int flags)
try {
    if (!szLine || !szPattern || flags < 0) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return 0;
    }
    if (vemo::IsCommentLine(szLine)) return 0;
    std::string line = szLine, pattern = szPattern;  // out of memory: 0x0200, 0
    if (flags & FILE_MATCH_CASELESS) {
        std::string upper;
        if (!UpperText(line, upper)) return 0;
        line.swap(upper);
        if (!UpperText(pattern, upper)) return 0;
        pattern.swap(upper);
    }
    bool start = flags & FILE_MATCH_START;
    bool end = flags & FILE_MATCH_END;
    if (start && line.compare(0, pattern.size(), pattern) != 0) return 0;
    if (end) {
        std::string_view text = vemo::WithoutNewline(line);
        if (text.size() < pattern.size() || text.compare(text.size() - pattern.size(), pattern.size(), pattern) != 0)
            return 0;
    }
    if (!start && !end && line.find(pattern) == std::string::npos) return 0;
    return 1;
}
VEMO_GUARD_END(0)
