/*
 * Finds the first attribute with the given id and returns its raw value by way of decimal text, or
 * -1 when none matches.
 */
#include <stdlib.h>

#include "vemo_smart.h"

extern "C" int smartctl_attrib_temperature_get(const void *pValues, int attrId)
{
    if (!pValues || attrId <= 0) return -1;
    const SMART_VALUES *v = static_cast<const SMART_VALUES *>(pValues);
    for (const SMART_ATTRIBUTE &a : v->attr) {
        if (a.id != attrId) continue;
        char text[SMART_RAW_TEXT_SIZE];
        smartctl_attrib_raw_value_default(text, &a);
        return atoi(text);
    }
    return -1;
}
