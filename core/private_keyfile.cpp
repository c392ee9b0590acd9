// Pieces of the configuration-file grammar shared by the file functions.
#include <stdio.h>

#include <string>

#include "private/vemo_keyfile.h"
#include "vlibc_file.h"
#include "vlibc_string.h"

namespace vemo {

// Cuts configuration text into trimmed keys and values, and formats pairs back into text.
// PutPairLine splits a line with SplitPair, which trims both halves through TrimmedView, as
// LineKey does. TrimmedView copies nothing, so its result lasts only as long as the caller's text.
std::string_view TrimmedView(std::string_view text)
{
    const size_t nul = text.find('\0');
    if (nul != std::string_view::npos) text = text.substr(0, nul);
    auto blank = [](char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    // One pair of quotes goes, after the outer blanks, so blanks inside the quotes stay. The size
    // test keeps a lone quote from counting as both ends.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    return text;
}

std::string TrimmedText(std::string_view text) { return std::string(TrimmedView(text)); }

std::string LineKey(std::string_view line)
{
    size_t equal = line.find('=');
    return TrimmedText(equal == std::string_view::npos ? line : line.substr(0, equal));
}

bool SplitPair(std::string_view text, std::string &key, std::string &value)
{
    // The first '=' splits: "a=b=c" gives key "a" and value "b=c".
    size_t equal = text.find('=');
    if (equal == std::string_view::npos) return false;
    std::string trimmed = TrimmedText(text.substr(0, equal));
    if (trimmed.empty()) return false;
    value = TrimmedText(text.substr(equal + 1));
    key = std::move(trimmed);
    return true;
}

bool PutPairLine(std::string_view line, SzHash **ppHash)
{
    std::string key, value;
    // A line without a pair, such as a blank one, is skipped as a success.
    if (!SplitPair(line, key, value)) return true;
    if (VLIBCSzHashSetValue(ppHash, key.c_str(), value.c_str()) < 0) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return false;
    }
    return true;
}

bool FormatPair(const char *format, const char *key, const char *value, std::string &out)
{
    if (!format) format = VLIBC_FILE_DEFAULT_FORMAT;
    // The first pass only measures; the second needs n + 1 bytes for the terminator, which the
    // resize then drops.
    int n = snprintf(nullptr, 0, format, key, value);
    if (n < 0) return false;
    out.assign(static_cast<size_t>(n) + 1, '\0');
    if (snprintf(out.data(), out.size(), format, key, value) != n) return false;
    out.resize(static_cast<size_t>(n));
    return true;
}

}  // namespace vemo
