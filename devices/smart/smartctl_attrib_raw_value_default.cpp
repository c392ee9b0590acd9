/*
 * Turns the raw field of a SMART attribute into decimal text and returns the same number; a null
 * argument gives -1 and writes no text.
 */
#include <stdint.h>
#include <stdio.h>

#include "private/vemo_log.h"
#include "vemo_smart.h"

extern "C" long long smartctl_attrib_raw_value_default(char *szText, const SMART_ATTRIBUTE *pEntry)
{
    if (!szText || !pEntry) {
        VEMO_LOG("Invalid input !");
        return -1;
    }
    if (pEntry->id == SMART_ATTR_TEMPERATURE || pEntry->id == SMART_ATTR_AIRFLOW_TEMPERATURE) {
        snprintf(szText, SMART_RAW_TEXT_SIZE, "%d", pEntry->raw[0]);
        return pEntry->raw[0];
    }
    uint64_t value = 0;
    // Byte 5 is the most significant: raw bytes 1, 2, 0, 0, 0, 0 give 513.
    for (int i = 5; i >= 0; i--) value = (value << 8) | pEntry->raw[i];
    snprintf(szText, SMART_RAW_TEXT_SIZE, "%lld", static_cast<long long>(value));
    return static_cast<long long>(value);
}
