// Small text helpers of the scheduler's parsers.
#ifndef VEMO_SCHED_TEXT_H
#define VEMO_SCHED_TEXT_H

#include <string_view>

namespace vemo {

// The decimal value of the leading digits of a part of a date or time text
// (0 when it has none; no range check).
int SchedPartValue(std::string_view part);

// Whether the text is `minLen` to `maxLen` characters of digits and `sep`,
// with the first `sep` at index `firstMin` or `firstMax`.
bool SchedFieldsShape(std::string_view text, size_t minLen, size_t maxLen, char sep, size_t firstMin, size_t firstMax);

}  // namespace vemo

#endif
