// net_sep_ip: the numbers of a dotted IPv4 text.
#include "private/vemo_log.h"
#include "vemo_net.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One number as inet_pton reads it: decimal digits only, no leading zero,
// at most 255. Where the number ends, or NULL when there is none. No sign,
// blank or line end is skipped: what the check takes is what a daemon's
// own parser reads.
const char *ReadNumber(const char *p, unsigned int &value)
{
    if (!IsDigit(*p) || (*p == '0' && IsDigit(p[1]))) return nullptr;
    unsigned int n = 0;
    for (; IsDigit(*p); p++) {
        n = n * 10 + static_cast<unsigned int>(*p - '0');
        if (n > 255) return nullptr;
    }
    value = n;
    return p;
}

}  // namespace

extern "C" int net_sep_ip(const char *szText, unsigned int values[4])
{
    if (!szText || !values) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return 0;
    }
    const char *p = szText;
    for (int i = 0; i < 3; i++) {
        unsigned int n = 0;
        const char *end = ReadNumber(p, n);
        if (!end || *end != '.' || end[1] == '.') {
            VEMO_SET_ERR(VLIBERR_BAD_IP);
            return i;
        }
        values[i] = n;
        p = end + 1;
    }
    if (*p == '\0') return 3;
    unsigned int n = 0;
    const char *end = ReadNumber(p, n);
    if (!end || *end != '\0') {
        VEMO_SET_ERR(VLIBERR_BAD_IP);
        return 3;
    }
    values[3] = n;
    return 4;
}
