/*
 * Builds a number from the bytes of a SMART entry in the order its format name asks for, then lets
 * the attribute id narrow it before it is printed and returned. The format picks only the byte
 * order: the text is decimal even for "hex64".
 */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "private/vemo_log.h"
#include "vemo_smart.h"

namespace {

// The byte order of a raw-value format: '0'..'5' raw bytes, 'r' the
// reserved byte, 'v' the current value, 'w' the worst value.
const char *ByteOrder(const char *szFormat)
{
    if (szFormat && strcmp(szFormat, "msec24hour32") == 0) return "r543210";
    // Eight bytes fill all 64 bits, so a raw byte 5 of 0x80 or more makes the signed result
    // negative.
    if (szFormat && (strcmp(szFormat, "raw64") == 0 || strcmp(szFormat, "hex64") == 0)) return "543210wv";
    return "543210";
}

uint8_t OrderByte(const SMART_ATTRIBUTE *e, char c)
{
    if (c >= '0' && c <= '5') return e->raw[c - '0'];
    if (c == 'r') return e->reserved;
    if (c == 'v') return e->current;
    if (c == 'w') return e->worst;
    return 0;
}

}  // namespace

extern "C" long long smartctl_attrib_raw_value_parse(char *szText, const SMART_ATTRIBUTE *pEntry, const char *szFormat)
{
    if (!szText || !pEntry) {
        VEMO_LOG("Invalid input !");
        return -1;
    }
    uint64_t value = 0;
    for (const char *p = ByteOrder(szFormat); *p; p++) value = (value << 8) | OrderByte(pEntry, *p);

    switch (pEntry->id) {
    case 3:
    case 5:
    case 196:
        // Keeps the last two bytes of the order: in the default order 0x10005 becomes 5.
        value &= 0xFFFF;
        snprintf(szText, SMART_RAW_TEXT_SIZE, "%d", static_cast<int>(value));
        break;
    case 9:
        value &= 0xFFFFFFFFULL;
        snprintf(szText, SMART_RAW_TEXT_SIZE, "%lld", static_cast<long long>(value));
        break;
    case SMART_ATTR_AIRFLOW_TEMPERATURE:
    case SMART_ATTR_TEMPERATURE:
        // Drops the number built above, so the format has no effect on temperatures.
        value = pEntry->raw[0];
        snprintf(szText, SMART_RAW_TEXT_SIZE, "%d", static_cast<int>(value));
        break;
    default:
        snprintf(szText, SMART_RAW_TEXT_SIZE, "%lld", static_cast<long long>(value));
        break;
    }
    return static_cast<long long>(value);
}
