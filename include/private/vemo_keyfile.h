// Pieces of the configuration-file grammar shared by the key, section and
// line files of the core library.
#ifndef VEMO_PRIVATE_KEYFILE_H
#define VEMO_PRIVATE_KEYFILE_H

#include <new>
#include <string>
#include <string_view>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vlibc_szhash.h"

namespace vemo {

// A comment line: its first character is ';' or '#'.
inline bool IsCommentLine(std::string_view line) { return !line.empty() && (line[0] == ';' || line[0] == '#'); }

// The line without its newline (when it has one).
inline std::string_view WithoutNewline(std::string_view line)
{
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    return line;
}

// True when the text is empty or ends with a newline.
inline bool EndsLine(std::string_view text) { return text.empty() || text.back() == '\n'; }

// The text as VLIBCStrTrimSpace leaves it: tab, newline, carriage return and
// space cut at both ends, then one pair of surrounding double quotes.
std::string TrimmedText(std::string_view text);
// The same part of the text without a copy (as a C string, the text ends at
// its first NUL).
std::string_view TrimmedView(std::string_view text);

// The trimmed key of a pair line: the text before its first '=' (the whole
// line when it has none).
std::string LineKey(std::string_view line);

// The pair of a key=value text: the trimmed key before its first '=' and the
// trimmed value after it. False (key and value untouched) when the text has
// no '=' or its key trims to nothing.
bool SplitPair(std::string_view text, std::string &key, std::string &value);

// Puts the pair of a key=value line into the map (a line that is no pair is
// passed over). False, with the error state set, when the map cannot take it.
bool PutPairLine(std::string_view line, SzHash **ppHash);

// The pair line made by a writer's format (NULL: "%s=%s\n"), key first and
// value second. False when the format cannot be expanded.
bool FormatPair(const char *format, const char *key, const char *value, std::string &out);

}  // namespace vemo

#endif
