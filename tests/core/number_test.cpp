// Decimal numbers in text: the digits-only parser and its two readings for
// values where garbage reads as 0 or a sign is kept.
#include <stdlib.h>

#include <climits>
#include <string>

#include "private/vemo_number.h"
#include "testkit.h"

TEST(Number, DigitsOnlyWithOverflow)
{
    // whole is what ParseDecimal returns, leading what ParseLeadingDecimal returns. A number above
    // max fails both readings: 4294967296 against 0xffffffff is neither clamped nor cut to the
    // digits that would fit. In "0x10" the leading reading stops at the x, giving 0 with one
    // character used.
    const struct {
        const char *text;
        uint64_t max;
        bool whole, leading;
        uint64_t value;
        size_t used;
    } cases[] = {
        {"0", 9, true, true, 0, 1},
        {"4294967295", 0xffffffff, true, true, 4294967295u, 10},
        {"4294967296", 0xffffffff, false, false, 0, 0},
        {"18446744073709551615", UINT64_MAX, true, true, UINT64_MAX, 20},
        {"18446744073709551616", UINT64_MAX, false, false, 0, 0},
        {"3700x", 0xffffffff, false, true, 3700, 4},
        {"12 ", 100, false, true, 12, 2},
        {"", 100, false, false, 0, 0},
        {"-5", 100, false, false, 0, 0},
        {"+5", 100, false, false, 0, 0},
        {" 5", 100, false, false, 0, 0},
        {"0x10", 100, false, true, 0, 1},
    };
    for (auto &c : cases) {
        // No row expects 12345 or 99, so a result that was never written can't pass for a right
        // one.
        uint64_t v = 12345;
        size_t used = 99;
        EXPECT_EQ(vemo::ParseDecimal(c.text, c.max, v), c.whole) << c.text;
        if (c.whole) {
            EXPECT_EQ(v, c.value) << c.text;
        }
        v = 12345;
        EXPECT_EQ(vemo::ParseLeadingDecimal(c.text, c.max, v, &used), c.leading) << c.text;
        if (c.leading) {
            EXPECT_EQ(v, c.value) << c.text;
            EXPECT_EQ(used, c.used) << c.text;
        } else {
            EXPECT_EQ(v, 12345u) << c.text;  // untouched on failure
        }
    }
}

TEST(Number, GarbageAsZeroAndSignedReadings)
{
    // The signed reading is atoi's wherever atoi's result is defined.
    for (const char *text : {"", "abc", "42", "42abc", " \t\n\v\f\r17", "-17", "+17", "- 1", "--1", "+-1", "2147483647",
                             "-2147483648", "007", " -0", "x12",
                             "\x01"
                             "5"})
        EXPECT_EQ(vemo::LeadingSignedInt(text), atoi(text)) << text;
    // Out of int's range atoi is undefined, so these two have fixed answers: the nearest int
    // limit.
    EXPECT_EQ(vemo::LeadingSignedInt("2147483648"), INT_MAX);
    EXPECT_EQ(vemo::LeadingSignedInt("-99999999999999999999999"), INT_MIN);

    // Unlike the signed reading, a number over the limit gives 0 and not the limit: 65536 against
    // 65535 reads as 0. Callers therefore can't tell a real 0 from garbage.
    const struct {
        const char *text;
        uint64_t max;
        int value;
    } cases[] = {
        {"4", 0x7fffffff, 4},
        {"24x", 0x7fffffff, 24},
        {"abc", 0x7fffffff, 0},
        {"-1", 0x7fffffff, 0},
        {" 4", 0x7fffffff, 0},
        {"2147483648", 0x7fffffff, 0},
        {"65536", 65535, 0},
        {"65535", 65535, 65535},
        // A larger limit than an int holds is cut to int's.
        {"4294967295", UINT64_MAX, 0},
    };
    // In the last row the limit becomes 2147483647, so 4294967295 is too large and reads as 0
    // instead of turning into -1 as an int.
    for (auto &c : cases) EXPECT_EQ(vemo::LeadingDecimalOr0(c.text, c.max), c.value) << c.text;
}
