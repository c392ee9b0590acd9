// Helpers of the checksum-file verifier: the words of a line, numbers, the
// tool line of the file under test, and the check of one entry line.
#ifndef VEMO_UPDATER_CHECKSUM_TEXT_H
#define VEMO_UPDATER_CHECKSUM_TEXT_H

#include <errno.h>
#include <stdint.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <string_view>

namespace vemo::checksum {

// The longest line read at once; a longer line is read as several.
constexpr size_t kLineMax = 511;
// The longest word of a number or checksum field.
constexpr size_t kWordMax = 15;
// The longest name field.
constexpr size_t kNameMax = 255;

// The tool line ("<checksum> <size> ...") of the file checked last in this
// process; unset until the verifier produced one.
inline std::optional<std::string> gToolLine;

// Reads words from one line: blanks and tabs separate them, a word ends at
// a blank, tab, newline (or the carriage return of a CRLF line) or the end
// of the text, and a word longer than its limit is cut there, its remainder
// being the next word.
class Words {
public:
    explicit Words(std::string_view text) : text_(text) {}
    bool Next(size_t limit, std::string *out)
    {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) pos_++;
        size_t start = pos_;
        while (pos_ < text_.size() && pos_ - start < limit && !IsEnd(text_[pos_])) pos_++;
        if (pos_ == start) return false;
        out->assign(text_.substr(start, pos_ - start));
        return true;
    }

private:
    static bool IsEnd(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\0'; }
    std::string_view text_;
    size_t pos_ = 0;
};

// A whole decimal word (optional sign, digits only). false for anything
// else.
inline bool ParseNumber(const std::string &word, long long *out)
{
    size_t i = (!word.empty() && (word[0] == '-' || word[0] == '+')) ? 1 : 0;
    if (i == word.size()) return false;
    for (size_t k = i; k < word.size(); k++)
        if (word[k] < '0' || word[k] > '9') return false;
    errno = 0;
    long long v = strtoll(word.c_str(), nullptr, 10);
    if (errno != 0) return false;
    *out = v;
    return true;
}

// Sums of the entries, kept as 32-bit words (the totals line's form).
struct Sums {
    uint32_t size = 0, position = 0, sample = 0;
};

// Checks the file that one entry line lists in `dir` (checksum, size and
// sample) and adds its values to *sums. 0 or a code.
int CheckEntry(const std::string &dir, const char *line, Sums *sums);

// The name field of an entry line; false when the line has none.
bool EntryName(const char *line, std::string *pName);

}  // namespace vemo::checksum

#endif
