// Decimal numbers in text the product reads.
#include "private/vemo_number.h"

namespace vemo {

bool ParseLeadingDecimal(std::string_view text, uint64_t max, uint64_t &out, size_t *used)
{
    size_t i = 0;
    uint64_t value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        uint64_t digit = static_cast<uint64_t>(text[i] - '0');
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

}  // namespace vemo
