// The one parser of decimal numbers in text the product reads.
#ifndef VEMO_PRIVATE_NUMBER_H
#define VEMO_PRIVATE_NUMBER_H

#include <cstdint>
#include <string_view>

namespace vemo {

// Digits only (no sign, no blank, no base prefix, at least one digit): true
// with the value when the whole text is a number no larger than `max`;
// false for anything else, an overflow included.
bool ParseDecimal(std::string_view text, uint64_t max, uint64_t &out);

// The leading digits of the text (what follows them is ignored): false when
// the text does not start with a digit or the number is larger than `max`.
// `used` (when given) receives the count of digits taken.
bool ParseLeadingDecimal(std::string_view text, uint64_t max, uint64_t &out, size_t *used = nullptr);

// The leading digits of the text as an int, 0 when it does not start with
// one or the number is larger than `max` (for values where garbage reads
// as 0).
int LeadingDecimalOr0(std::string_view text, uint64_t max = 0x7fffffff);

// For the few readers whose values may carry a sign, read as atoi reads
// them: white space, an optional '+' or '-', then ParseLeadingDecimal's
// digits; 0 when no digit follows; a number beyond int's range gives
// INT_MAX or INT_MIN (where atoi's result is undefined).
int LeadingSignedInt(std::string_view text);

}  // namespace vemo

#endif
