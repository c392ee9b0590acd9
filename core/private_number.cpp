// Decimal numbers in text the product reads.
#include "private/vemo_number.h"

namespace vemo {

// Reads unsigned decimal digits up to a caller's maximum. ParseLeadingDecimal does the work and
// leaves its outputs untouched on failure; the other functions add a whole-text rule, a fallback
// of 0, or a sign.
bool ParseLeadingDecimal(std::string_view text, uint64_t max, uint64_t &out, size_t *used)
{
    size_t i = 0;
    uint64_t value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        uint64_t digit = static_cast<uint64_t>(text[i] - '0');
        // Tested before multiplying, so value cannot wrap: with max 255 and value 25, digit 5
        // passes (250 / 10 = 25) and digit 6 fails (249 / 10 = 24).
        if (value > (max - digit) / 10) return false;
        value = value * 10 + digit;
        i++;
    }
    if (i == 0) return false;
    out = value;
    if (used) *used = i;
    return true;
}

bool ParseDecimal(std::string_view text, uint64_t max, uint64_t &out)
{
    size_t used = 0;
    uint64_t value = 0;
    if (!ParseLeadingDecimal(text, max, value, &used) || used != text.size()) return false;
    out = value;
    return true;
}

int LeadingDecimalOr0(std::string_view text, uint64_t max)
{
    uint64_t value = 0;
    // Keeps the cast to int in range.
    if (max > 0x7fffffff) max = 0x7fffffff;
    return ParseLeadingDecimal(text, max, value) ? static_cast<int>(value) : 0;
}

int LeadingSignedInt(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) i++;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::string_view digits = text.substr(i);
    if (digits.empty() || digits[0] < '0' || digits[0] > '9') return 0;
    const uint64_t limit = negative ? 0x80000000ull : 0x7fffffffull;
    uint64_t value = limit;  // an overflow saturates
    // A digit is known to come first, so only overflow can fail here, and value then keeps the
    // limit.
    ParseLeadingDecimal(digits, limit, value);
    return negative ? static_cast<int>(-static_cast<int64_t>(value)) : static_cast<int>(value);
}

}  // namespace vemo
