// net_sep_ip: the numbers of a dotted IPv4 text.
#include <stdlib.h>
#include <string.h>

#include "private/vemo_log.h"
#include "vemo_net.h"

// Parses up to four dotted numbers and returns how many were accepted. Base 0 lets strtol take
// octal and hex, so "010" reads as 8. "1.2.3." returns 3 without an error, while "1.2.3" returns 2
// with one, because each of the first three numbers needs a following dot.
extern "C" int net_sep_ip(const char *szText, unsigned int values[4])
{
    if (!szText || !values) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return 0;
    }
    char buf[32];
    size_t len = strnlen(szText, sizeof buf - 1);
    memcpy(buf, szText, len);
    buf[len] = '\0';

    char *p = buf;
    for (int i = 0; i < 3; i++) {
        char *end = nullptr;
        long n = strtol(p, &end, 0);
        if (end == p || *end != '.' || end[1] == '.') {
            VEMO_SET_ERR(VLIBERR_BAD_IP);
            return i;
        }
        values[i] = static_cast<unsigned int>(n);
        p = end + 1;
    }
    if (*p == '\0') return 3;
    char *end = nullptr;
    long n = strtol(p, &end, 0);
    if (end == p || *end != '\0') {
        VEMO_SET_ERR(VLIBERR_BAD_IP);
        return 3;
    }
    values[3] = static_cast<unsigned int>(n);
    return 4;
}
