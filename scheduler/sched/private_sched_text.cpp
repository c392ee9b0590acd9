// Text helpers of the scheduler's date and time parsers.
#include <climits>
#include <cstdint>

#include "private/vemo_number.h"
#include "vemo_sched_text.h"

namespace vemo {

// Gives the date and time parsers a number reader and a shape check; a part that cannot be read
// within INT_MAX becomes 0.
int SchedPartValue(std::string_view part)
{
    uint64_t value = 0;
    if (!ParseLeadingDecimal(part, INT_MAX, value)) return 0;
    return static_cast<int>(value);
}

// Only the first separator's position is checked: "2024/3/15" passes with firstMin and firstMax of
// 4, but callers must locate further separators themselves.
bool SchedFieldsShape(std::string_view text, size_t minLen, size_t maxLen, char sep, size_t firstMin, size_t firstMax)
{
    if (text.size() < minLen || text.size() > maxLen) return false;
    for (char c : text) {
        if (c != sep && (c < '0' || c > '9')) return false;
    }
    const size_t first = text.find(sep);
    return first != std::string_view::npos && first >= firstMin && first <= firstMax;
}

}  // namespace vemo
